// What Windows itself knows of a top-level window, found by its exact title: its style bits
// and its window and client rectangles, in screen pixels, as one line of key=value pairs. With
// --maximize it first asks the window to maximize, as its system menu or a double click on its
// title bar does (WM_SYSCOMMAND SC_MAXIMIZE), and waits until the window has handled that.
// Usage: window_probe [--maximize] TITLE
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

int Report(HWND window) {
    RECT frame{};
    RECT client{};
    POINT corner{};
    if (GetWindowRect(window, &frame) == 0 || GetClientRect(window, &client) == 0 ||
        ClientToScreen(window, &corner) == 0) {
        std::fputs("the window went away\n", stderr);
        return 1;
    }
    const auto style = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto extended = static_cast<unsigned long>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    std::printf("style=0x%08lx exstyle=0x%08lx zoomed=%d window=%ld,%ld,%ldx%ld "
                "client=%ld,%ld,%ldx%ld\n",
                style, extended, IsZoomed(window) ? 1 : 0, frame.left, frame.top,
                frame.right - frame.left, frame.bottom - frame.top, corner.x, corner.y,
                client.right, client.bottom);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    const bool maximize = argc == 3 && std::wcscmp(argv[1], L"--maximize") == 0;
    if (argc != (maximize ? 3 : 2)) {
        std::fputs("usage: window_probe [--maximize] TITLE\n", stderr);
        return 2;
    }
    HWND window = FindWindowW(nullptr, argv[argc - 1]);
    if (window == nullptr) {
        std::fputs("no window has that title\n", stderr);
        return 1;
    }
    if (maximize) {
        SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    }
    return Report(window);
}
