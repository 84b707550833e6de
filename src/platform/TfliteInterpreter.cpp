#include "platform/TfliteInterpreter.h"

#include "model/Error.h"
#include "platform/TfliteModel.h"

namespace rendivo {

struct TfliteInterpreter::Impl {};

TfliteInterpreter::TfliteInterpreter(std::shared_ptr<const TfliteModel>, int, Kernels) {
    throw Error(QStringLiteral("TFLite"), 1, QStringLiteral("not implemented yet"));
}
TfliteInterpreter::~TfliteInterpreter() = default;
int TfliteInterpreter::inputCount() const { return 0; }
std::vector<int> TfliteInterpreter::inputShape(int) const { return {}; }
float* TfliteInterpreter::input(int) { return nullptr; }
QStringList TfliteInterpreter::outputNames() const { return {}; }
std::vector<int> TfliteInterpreter::outputShape(const QString&) const { return {}; }
const float* TfliteInterpreter::output(const QString&) const { return nullptr; }
void TfliteInterpreter::invoke() {}
float TfliteInterpreter::halfToFloat(std::uint16_t) { return 0; }

}  // namespace rendivo
