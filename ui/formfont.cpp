/*
 * Gives forms a font of fixed pixel size, widens labels whose text outgrows them and registers the
 * compiled-in icons. Labels are measured in their current font and width, so set the font and lay
 * out the form before growing them. The icons are registered once, however often that is asked
 * for.
 */
#include "formfont.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

QFont FormFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

void GrowLabelsToFit(QWidget* root)
{
    const auto labels = root->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (!label->pixmap().isNull())
            continue;
        int needed = label->sizeHint().width();
        if (label->wordWrap()) {
            // A wrapping label can break between words, never inside one.
            needed = 0;
            const QFontMetrics metrics(label->font());
            const auto words = label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The widest word decides: words of 30 and 55 pixels with margin 0 need 55.
            for (const QString& word : words)
                needed = qMax(needed, metrics.horizontalAdvance(word) + 2 * label->margin());
        }
        if (needed > label->width())
            label->resize(needed, label->height());
    }
}

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitZavcalcResource()
{
    Q_INIT_RESOURCE(zavcalc);
}

void InitFormResources()
{
    static const bool done = (InitZavcalcResource(), true);
    (void)done;
}
