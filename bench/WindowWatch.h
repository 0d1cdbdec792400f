#pragma once
// Watches an X server's screen as a user would see it: when a top-level window with a given title
// is mapped (the server's MapNotify, heard on the root window), and what a few rows of its pixels
// show, so that a benchmark can tell when the window has been drawn. Without a window manager every
// top-level window is a child of the root window, so its MapNotify reaches the root's listeners.

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vx::bench {

class WindowWatch {
public:
    using Clock = std::chrono::steady_clock;

    struct Mapped {
        xcb_window_t window = 0;
        Clock::time_point when;
    };

    explicit WindowWatch(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_netWmName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        xcb_flush(m_connection);
    }
    ~WindowWatch() { xcb_disconnect(m_connection); }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool connected() const { return xcb_connection_has_error(m_connection) == 0; }

    // Waits until a top-level window titled `title` is mapped; nothing if none was by `deadline`.
    std::optional<Mapped> waitForMapped(const std::string& title, Clock::time_point deadline)
    {
        while (connected()) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const Clock::time_point when = Clock::now();
                const bool isMap = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                const xcb_window_t window = isMap ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
                std::free(event);
                if (isMap && titleOf(window) == title)
                    return Mapped{window, when};
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left));
        }
        return std::nullopt;
    }

    // Eight rows of the window's pixels, spread over its height, one value a pixel; empty once the
    // window is gone. Eight thin rows cost the server little, so sampling often does not slow the
    // program being watched.
    std::vector<std::uint32_t> sample(xcb_window_t window)
    {
        std::vector<std::uint32_t> pixels;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (!geometry)
            return pixels;
        const int width = geometry->width;
        const int height = geometry->height;
        std::free(geometry);
        constexpr int kRows = 8;
        for (int row = 0; row < kRows; ++row) {
            const auto y = static_cast<std::int16_t>(height * (2 * row + 1) / (2 * kRows));
            xcb_get_image_reply_t* image = xcb_get_image_reply(
                m_connection,
                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, y, static_cast<std::uint16_t>(width), 1, ~0u),
                nullptr);
            if (!image)
                return {};
            const std::uint8_t* data = xcb_get_image_data(image);
            const int length = xcb_get_image_data_length(image);
            // 24-bit depth comes as 32 bits a pixel.
            for (int i = 0; i + 4 <= length; i += 4) {
                std::uint32_t value = 0;
                std::memcpy(&value, data + i, 4);
                pixels.push_back(value);
            }
            std::free(image);
        }
        return pixels;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 1024), nullptr);
        std::string value;
        if (reply) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
        }
        return value;
    }

    // The UTF-8 title (_NET_WM_NAME), or the Latin-1 WM_NAME where a program set only that.
    std::string titleOf(xcb_window_t window)
    {
        std::string title = property(window, m_netWmName, m_utf8);
        return title.empty() ? property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : title;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
};

}  // namespace vx::bench
