/*
 * Makes one XcbScreenStream per request from the stored display name, the filter and the
 * configuration; the stream opens its own connection.
 */
#include "platform/XcbScreenSource.h"

#include "platform/XcbScreenStream.h"

namespace rendivo {

XcbScreenSource::XcbScreenSource(QString displayName) : m_displayName(std::move(displayName)) {}

std::unique_ptr<ScreenStream> XcbScreenSource::makeStream(const ScreenCaptureFilter& filter,
                                                          const ScreenStreamConfiguration& configuration) {
    return std::make_unique<XcbScreenStream>(m_displayName, filter, configuration);
}

}  // namespace rendivo
