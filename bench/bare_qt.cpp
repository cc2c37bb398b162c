// The least a Qt Widgets program can be: a main window showing one label, the same
// size as the calculator's window. Start-up time and memory of the calculator are
// measured against this floor.
//
// With ZAVCALC_QUIT_AFTER_FIRST_PAINT set it prints the CLOCK_MONOTONIC time of its
// first paint ("first-paint-monotonic-ns N") and quits, so a launcher that noted the
// time before exec can tell how long start-up took.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>
#include <ctime>

namespace {

class FirstPaintLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (reported_ || !qEnvironmentVariableIsSet("ZAVCALC_QUIT_AFTER_FIRST_PAINT")) return;
        reported_ = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-paint-monotonic-ns %lld\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("bare Qt window");
    window.setCentralWidget(new FirstPaintLabel("Hello"));
    window.resize(644, 416);
    window.show();
    return app.exec();
}
