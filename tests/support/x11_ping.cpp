// Asks a program whether it has handled everything the X server sent it so far, for checks that
// must not judge the screen while it is still at work: sends one of its windows a _NET_WM_PING, as
// a window manager does, and waits for the answer, which the program sends from its event loop
// once the events before the ping are handled. Work those events queue is done by a later turn of
// the loop, so the ping is sent again, the next only once the last is answered.
//   paramora_x11_ping <window id> [<rounds>]
// Exits 0 once answered, 1 where no answer came within a minute, 2 on a wrong call.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

struct Ping {
    xcb_connection_t* connection;
    xcb_window_t root;
    xcb_atom_t protocols;
    xcb_atom_t ping;
};

bool isAnswer(const Ping& p, const xcb_generic_event_t* event, std::uint32_t stamp)
{
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    return message->type == p.protocols && message->data.data32[0] == p.ping && message->data.data32[1] == stamp;
}

bool pingAnswered(const Ping& p, xcb_window_t window, std::uint32_t stamp, std::chrono::steady_clock::time_point deadline)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = p.protocols;
    message.data.data32[0] = p.ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    // A window that is gone answers nothing: said at once, not after the whole wait.
    if (xcb_generic_error_t* error = xcb_request_check(
            p.connection, xcb_send_event_checked(p.connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message)))) {
        std::free(error);
        std::fprintf(stderr, "no window %#x to ping\n", window);
        return false;
    }
    pollfd watched{xcb_get_file_descriptor(p.connection), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(p.connection)) {
            const bool answer = isAnswer(p, event, stamp);
            std::free(event);
            if (answer)
                return true;
        }
        if (xcb_connection_has_error(p.connection))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        poll(&watched, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long window = argc >= 2 ? std::strtoul(argv[1], &end, 0) : 0;
    const int rounds = argc >= 3 ? std::atoi(argv[2]) : 3;
    if (argc < 2 || argc > 3 || !end || *end != '\0' || window == 0 || rounds < 1) {
        std::fprintf(stderr, "usage: %s <window id> [<rounds>]\n", argv[0]);
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X server to connect to\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    Ping p{connection, screens.data->root, atomNamed(connection, "WM_PROTOCOLS"), atomNamed(connection, "_NET_WM_PING")};
    // The answer goes to the root window, to those who listen there for changes of its own (Qt's
    // choice) or of its children's (the standard's).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, p.root, XCB_CW_EVENT_MASK, &mask);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool answered = true;
    for (int round = 0; round < rounds && answered; ++round)
        answered = pingAnswered(p, static_cast<xcb_window_t>(window),
                                static_cast<std::uint32_t>(getpid()) * 16u + static_cast<std::uint32_t>(round), deadline);
    xcb_disconnect(connection);
    if (!answered)
        std::fprintf(stderr, "window %#lx did not answer a ping\n", window);
    return answered ? 0 : 1;
}
