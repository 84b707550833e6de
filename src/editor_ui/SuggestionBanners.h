#pragma once

// The suggestion banners above the editor's preview. For now they show
// nothing and take no height; the suggestion views replace this class
// under the same constructor. GUI thread; the model outlives the view.

#include <QWidget>

namespace rendivo {

class EditorModel;

class SuggestionBanners : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionBanners(EditorModel& editor, QWidget* parent = nullptr);
};

}  // namespace rendivo
