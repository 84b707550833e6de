#include "model/Error.h"

#include <system_error>
#include <utility>

namespace rendivo {

Error::Error(QString domain, int code, QString description)
    : m_info{std::move(domain), code, std::move(description)} {}

ErrorInfo Error::info() const {
    return ErrorInfo{m_info.domain, m_info.code, errorDescription()};
}

const char* Error::what() const noexcept {
    if (m_what.isEmpty())
        m_what = errorDescription().toUtf8();
    return m_what.constData();
}

ErrorInfo errorInfo(const std::exception& error) {
    if (auto* own = dynamic_cast<const Error*>(&error))
        return own->info();
    // The standard library's platform errors (files, threads, streams): the
    // category is the domain, the value keeps its sign.
    if (auto* system = dynamic_cast<const std::system_error*>(&error))
        return ErrorInfo{QString::fromUtf8(system->code().category().name()), system->code().value(),
                         QString::fromUtf8(system->what())};
    return ErrorInfo{QStringLiteral("std::exception"), 0, QString::fromUtf8(error.what())};
}

}  // namespace rendivo
