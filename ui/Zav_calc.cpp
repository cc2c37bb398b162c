// Zav_calc: converts positions to Zav! simulator coordinates and works out offset
// positions from them.
#include "Zavcalc_about.h"
#include "application.h"
#include "zavcalc.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// Without a display QApplication aborts with a toolkit message that does not say
// what to do; say it plainly instead.
bool DisplayAvailable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!DisplayAvailable()) {
        const char* program = argc > 0 ? argv[0] : "Zav_calc";
        std::fprintf(stderr,
                     "%s: there is no display to open the calculator window on "
                     "(neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "On a desktop, start it from a terminal inside the desktop session.\n"
                     "On a headless machine, run it under a virtual X server:\n"
                     "    xvfb-run -a %s\n",
                     program, program);
        return 1;
    }

    TApplication app(argc, argv);
    try {
        app.Initialize();
        app.CreateForm(Form1);
        app.CreateForm(AboutBox);
        return app.Run();
    } catch (const std::exception& error) {
        // Start-up itself failed: say why rather than vanish.
        app.ShowException(error);
        return 1;
    }
}
