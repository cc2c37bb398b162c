// Times a program from exec to the first pixels its top-level window puts on the X
// server, and reports its peak resident memory. Nothing in the measured program
// needs to cooperate: the X server's DAMAGE extension reports the first drawing
// into the window, which is what a user sees as the window appearing.
//
// usage: zavcalc_startwatch [--settle MS] [--timeout MS] -- program [args...]
// Prints one line:
//   paint_ms=<exec to first drawing> map_ms=<exec to window mapped>
//   maxrss_kb=<peak resident set> self_paint_ms=<the program's own report, or nan>
//   cpu_ms=<user + system CPU time of the whole run, settle included>
// The program is sent SIGTERM --settle milliseconds (default 300) after its first
// paint, so the peak memory covers start-up, the first paint and a moment idle.
// If it prints "first-paint-monotonic-ns N" on stdout (the bare Qt floor does, with
// ZAVCALC_QUIT_AFTER_FIRST_PAINT set), self_paint_ms is that time from exec.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

namespace {

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "zavcalc_startwatch: %s\n", what);
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    int settleMs = 300, timeoutMs = 30000, first = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--")) {
            first = i + 1;
            break;
        }
        if (!std::strcmp(argv[i], "--settle") && i + 1 < argc) settleMs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc) timeoutMs = std::atoi(argv[++i]);
        else first = -1;
    }
    if (first <= 0 || first >= argc)
        die("usage: zavcalc_startwatch [--settle MS] [--timeout MS] -- program [args...]");

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) die("cannot open the X display (run under xvfb-run)");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) die("the X server has no DAMAGE extension");
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so that the server is watching before the program starts.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    int out[2];
    if (pipe(out) != 0) die("pipe failed");
    const long long t0 = nowNs();
    const pid_t pid = fork();
    if (pid < 0) die("fork failed");
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        close(xcb_get_file_descriptor(c));
        execvp(argv[first], argv + first);
        std::perror(argv[first]);
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);

    std::set<xcb_window_t> mapped;
    long long mapNs = -1, paintNs = -1;
    std::string childOut;
    bool exited = false;
    int status = 0;
    rusage usage{};
    const long long deadline = t0 + static_cast<long long>(timeoutMs) * 1000000LL;

    while (!exited) {
        const long long now = nowNs();
        long long until = deadline;
        if (paintNs >= 0) until = std::min(until, paintNs + static_cast<long long>(settleMs) * 1000000LL);
        if (now >= until) break;
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {out[0], POLLIN, 0}};
        poll(fds, 2, static_cast<int>(std::min<long long>((until - now) / 1000000 + 1, 50)));

        char buf[4096];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) childOut.append(buf, static_cast<std::size_t>(n));

        while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
            const long long t = nowNs();
            const uint8_t type = ev->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(ev);
                if (e->parent == root && !e->override_redirect) {
                    xcb_damage_create(c, xcb_generate_id(c), e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(c);
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(ev);
                if (e->event == root && !e->override_redirect) {
                    mapped.insert(e->window);
                    if (mapNs < 0) mapNs = t;
                }
            } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
                const auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
                // The main window, not a 1x1 helper window some toolkits map.
                if (paintNs < 0 && mapped.count(e->drawable) &&
                    e->geometry.width * e->geometry.height >= 64 * 64)
                    paintNs = t;
                xcb_damage_subtract(c, e->damage, XCB_NONE, XCB_NONE);
                xcb_flush(c);
            }
            std::free(ev);
        }
        if (xcb_connection_has_error(c)) die("lost the X connection");
        if (wait4(pid, &status, WNOHANG, &usage) == pid) exited = true;
    }
    if (!exited) {
        kill(pid, SIGTERM);
        if (wait4(pid, &status, 0, &usage) != pid) die("wait4 failed");
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) childOut.append(buf, static_cast<std::size_t>(n));

    double selfMs = NAN;
    const std::string key = "first-paint-monotonic-ns ";
    const std::size_t at = childOut.find(key);
    if (at != std::string::npos) selfMs = (std::atoll(childOut.c_str() + at + key.size()) - t0) / 1e6;

    if (paintNs < 0) {
        std::fprintf(stderr, "zavcalc_startwatch: no window was painted within %d ms\n", timeoutMs);
        return 1;
    }
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("paint_ms=%.2f map_ms=%.2f maxrss_kb=%ld self_paint_ms=%.2f cpu_ms=%.1f\n",
                (paintNs - t0) / 1e6, (mapNs - t0) / 1e6, usage.ru_maxrss, selfMs, cpuMs);
    return 0;
}
