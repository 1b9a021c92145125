// x11_window_search: see x11_window_search.h.
#include "platform/x11_window_search.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include "platform/text_case.h"

namespace orvek::platform {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

std::vector<xcb_window_t> childrenOf(xcb_connection_t* c, xcb_window_t window)
{
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

bool isViewable(xcb_connection_t* c, xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The class part of WM_CLASS ("instance\0class\0"); nullopt when the
// window has no WM_CLASS.
std::optional<std::string> windowClassOf(xcb_connection_t* c, xcb_window_t window)
{
    // 64 units of four bytes: far more than any class name; a longer value is cut.
    const Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
    if (!property || property->format != 8 || property->type != XCB_ATOM_STRING)
        return std::nullopt;
    const int length = xcb_get_property_value_length(property.get());
    const std::string value(static_cast<const char*>(xcb_get_property_value(property.get())),
                            static_cast<size_t>(length > 0 ? length : 0));
    const size_t end = value.find('\0');
    if (end == std::string::npos)
        return std::string();   // only an instance part
    const std::string rest = value.substr(end + 1);
    return rest.substr(0, rest.find('\0'));
}

} // namespace

bool isWindowOfClassShown(std::string_view windowClass)
{
    if (windowClass.empty())
        return false;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(display, nullptr));
    xcb_connection_t* c = connection.get();
    if (!c || xcb_connection_has_error(c))
        return false;

    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(c)); screens.rem; xcb_screen_next(&screens)) {
        for (const xcb_window_t top : childrenOf(c, screens.data->root)) {
            if (!isViewable(c, top))
                continue;
            if (const auto topClass = windowClassOf(c, top)) {
                if (equalsIgnoringCase(*topClass, windowClass))
                    return true;
                continue;
            }
            // A reparenting window manager's frame carries no class of its
            // own; the client window it holds does.
            for (const xcb_window_t client : childrenOf(c, top)) {
                const auto clientClass = windowClassOf(c, client);
                if (clientClass && equalsIgnoringCase(*clientClass, windowClass) && isViewable(c, client))
                    return true;
            }
        }
    }
    return false;
}

} // namespace orvek::platform
