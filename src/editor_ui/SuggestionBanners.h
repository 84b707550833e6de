#pragma once

// The suggestion banners above the editor's preview: "Looking for
// suggestions…" while the analysis runs, then one banner per kind that has
// pending suggestions and was not dismissed (pauses, chapters, retakes),
// each with "Review", its bulk action and "Ignore". An empty strip takes no
// height; a change of the pending count slides the strip to its new height.
// GUI thread; the model outlives the view.

#include "model/EditSuggestion.h"

#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace rendivo {

class EditorModel;

class SuggestionBanners : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidePadding = 12;
    static constexpr int kVerticalPadding = 6;
    static constexpr int kSpacing = 4;
    static constexpr int kResizeMs = 200;

    struct Banner {
        QWidget* row = nullptr;
        QLabel* text = nullptr;
        QToolButton* review = nullptr;
        QToolButton* bulk = nullptr;
        QToolButton* ignore = nullptr;
    };

    explicit SuggestionBanners(EditorModel& editor, QWidget* parent = nullptr);

    const Banner& analysisBanner() const { return m_analysis; }
    // The banner of a kind with one (pauses, chapters, retakes).
    const Banner& banner(EditSuggestion::Kind kind) const;
    // The height the strip is sliding to (0 with no banner shown).
    int targetHeight() const { return m_target; }

private:
    Banner makeBanner(const QString& symbol, std::optional<EditSuggestion::Kind> kind);
    void showBanners();
    void resizeTo(int height, bool animated);

    EditorModel& m_editor;
    QVBoxLayout* m_column = nullptr;
    Banner m_analysis;
    std::array<Banner, 3> m_banners;
    QVariantAnimation* m_resize = nullptr;
    qsizetype m_pendingCount = 0;
    int m_target = 0;
};

}  // namespace rendivo
