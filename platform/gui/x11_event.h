#pragma once

#include <QByteArray>
#include <cstdint>
#include <xcb/xcb.h>

namespace gui::detail {
// The X event of this kind among those a native event filter is given; null for any other.
template <class Event>
const Event* x11EventOf(const QByteArray& type, void* message, std::uint8_t kind)
{
    if (type != "xcb_generic_event_t")
        return nullptr;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != kind)
        return nullptr;
    return reinterpret_cast<const Event*>(event);
}
}  // namespace gui::detail
