// Build helper: writes an XPM drawing as PNG (the format desktop icon themes want).
//   zavcalc_xpm2png in.xpm out.png [SIZE]
// With SIZE the square drawing is enlarged to SIZE x SIZE pixels by nearest neighbour:
// output pixel (x, y) is drawing pixel (x * w / SIZE, y * w / SIZE), never a blend, so
// the icon stays as crisp as the drawing. At a whole multiple of the drawing's size
// every pixel becomes an equal square block; in between (48 from 32) some rows and
// columns are repeated once more than others. Smaller sizes would drop rows and
// columns of the drawing, so they get a drawing of their own.
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s in.xpm out.png [SIZE]\n", argv[0]);
        return 2;
    }
    QImage image;
    if (!image.load(QString::fromLocal8Bit(argv[1]), "XPM")) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    if (argc == 4) {
        char* end = nullptr;
        const long size = std::strtol(argv[3], &end, 10);
        const int width = image.width();
        if (*end != '\0' || width != image.height() || size < width || size > 4096) {
            std::fprintf(stderr, "%s: %s is %dx%d; SIZE %s must be at least its size\n",
                         argv[0], argv[1], image.width(), image.height(), argv[3]);
            return 2;
        }
        // Our own sampling rather than QImage::scaled, so that which pixel lands where
        // is ours to state and check, whatever Qt's scaler does.
        const int side = static_cast<int>(size);
        const QImage source = image.convertToFormat(QImage::Format_ARGB32);
        QImage scaled(side, side, QImage::Format_ARGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                scaled.setPixel(x, y, source.pixel(x * width / side, y * width / side));
        image = scaled;
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
