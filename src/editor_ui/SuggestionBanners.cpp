#include "editor_ui/SuggestionBanners.h"

namespace rendivo {

SuggestionBanners::SuggestionBanners(EditorModel&, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("suggestionBanners"));
    setFixedHeight(0);
}

}  // namespace rendivo
