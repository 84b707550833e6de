/*
 * Reads the monitors of an X11 display and converts their root-window pixels to points.
 * readScreenLayout takes the scale from the Xft.dpi resource through readScaleFactor. It then asks
 * RandR for each connected output that drives a CRTC with a size, and falls back to the whole root
 * window as output 0. It moves primary outputs to the front and sets the origin at the first one's
 * top left, which toPoints and screens measure from; find looks an output up by its RandR id.
 */
#include "platform/XcbScreenLayout.h"

#include "platform/XcbConnection.h"

#include <QStringList>

#include <xcb/randr.h>

#include <algorithm>

namespace rendivo::xcb {

QRectF ScreenLayout::toPoints(const QRect& pixels) const {
    // Shifts by the origin, then divides by the scale: with scale 2 and origin (1920,0), pixels
    // (3840,0,1920,1080) become points (960,0,960,540).
    return QRectF((pixels.x() - origin.x()) / scale, (pixels.y() - origin.y()) / scale, pixels.width() / scale,
                  pixels.height() / scale);
}

std::vector<ShareableScreen> ScreenLayout::screens() const {
    std::vector<ShareableScreen> result;
    // The flip is measured against the first output, which is the primary whenever one is marked;
    // an empty list gives 0.
    const double primaryHeight = outputs.empty() ? 0 : outputs.front().pixels.height() / scale;
    for (const Output& output : outputs) {
        // With scale 1 and a primary 1080 points high, an output spanning y 1080 to 1800 below it
        // ends at y -720.
        const QRectF top = toPoints(output.pixels);
        // The window system's screens count y upwards from the primary's bottom.
        result.push_back({output.id, output.name,
                          QRectF(top.x(), primaryHeight - (top.y() + top.height()), top.width(), top.height()), scale});
    }
    return result;
}

const Output* ScreenLayout::find(uint32_t id) const {
    auto it = std::find_if(outputs.begin(), outputs.end(), [id](const Output& o) { return o.id == id; });
    return it == outputs.end() ? nullptr : &*it;
}

double readScaleFactor(Connection& c) {
    // Reads up to 65536 four-byte units of the STRING property from offset 0.
    auto cookie = xcb_get_property(c.get(), 0, c.root(), c.atom("RESOURCE_MANAGER"), XCB_ATOM_STRING, 0, 65536);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c.get(), cookie, nullptr));
    const QString resources = propertyText(reply.get());
    for (const QString& line : resources.split(u'\n')) {
        if (!line.startsWith(QLatin1String("Xft.dpi:")))
            continue;
        bool ok = false;
        // Skips the eight characters of the key; a value of 144 gives a scale of 1.5.
        const double dpi = line.mid(8).trimmed().toDouble(&ok);
        // An unparsable value, one not above zero, or one of 1536 or more is passed over, and the
        // next matching line is tried.
        if (ok && dpi > 0 && dpi < 96 * 16)
            return dpi / 96.0;
    }
    return 1.0;
}

ScreenLayout readScreenLayout(Connection& c) {
    ScreenLayout layout;
    layout.scale = readScaleFactor(c);
    xcb_connection_t* x = c.get();

    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(x, &xcb_randr_id);
    if (randr && randr->present) {
        Reply<xcb_randr_get_output_primary_reply_t> primary(
            xcb_randr_get_output_primary_reply(x, xcb_randr_get_output_primary(x, c.root()), nullptr));
        Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
            x, xcb_randr_get_screen_resources_current(x, c.root()), nullptr));
        if (resources) {
            const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(resources.get());
            const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
            for (int i = 0; i < count; ++i) {
                Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
                    x, xcb_randr_get_output_info(x, ids[i], resources->config_timestamp), nullptr));
                if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED || info->crtc == XCB_NONE)
                    continue;
                Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
                    x, xcb_randr_get_crtc_info(x, info->crtc, resources->config_timestamp), nullptr));
                // A CRTC with no width or height covers no pixels.
                if (!crtc || crtc->width == 0 || crtc->height == 0)
                    continue;
                Output output;
                output.id = ids[i];
                output.name = QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                                xcb_randr_get_output_info_name_length(info.get()));
                output.pixels = QRect(crtc->x, crtc->y, crtc->width, crtc->height);
                // Without a primary reply no output is primary; the partition below then keeps
                // RandR's order, and the first output sets the origin.
                output.primary = primary && primary->output == ids[i];
                layout.outputs.push_back(output);
            }
        }
    }
    if (layout.outputs.empty()) {
        Output whole;
        whole.id = 0;
        whole.name = QStringLiteral("Screen");
        whole.pixels = QRect(0, 0, c.screen()->width_in_pixels, c.screen()->height_in_pixels);
        whole.primary = true;
        layout.outputs.push_back(whole);
    }
    // The partition keeps RandR's order within each group; outputs is never empty here, so front()
    // is valid.
    std::stable_partition(layout.outputs.begin(), layout.outputs.end(), [](const Output& o) { return o.primary; });
    layout.origin = layout.outputs.front().pixels.topLeft();
    return layout;
}

}  // namespace rendivo::xcb
