/*
 * Builds the Selected Range group. It has Start, End and Clear buttons for the selection, a row
 * per track to set range gain with lower, raise and Apply, Fade In and Fade Out menus per track,
 * and a field for a custom fade length. Range gain and the custom length live in the group, passed
 * in at construction; they reach the model only through Apply or a fade action. rebuildTracks
 * makes one gain row and one fade row per available track and records them in m_rows. refresh only
 * updates the texts and visibility for the current selection. The fade menus are refilled whenever
 * the custom length changes, because their last item shows and uses it.
 */
#include "editor_ui/RangeGroup.h"

#include "app/RendivoPalette.h"
#include "app/RendivoSymbols.h"
#include "app/RendivoTextStyle.h"
#include "editor/EditorModel.h"
#include "editor_ui/AudioInspectorParts.h"
#include "editor_ui/AudioInspectorRules.h"
#include "model/GainText.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace rendivo {

namespace {

constexpr int kTrackLabelWidth = 52;
constexpr int kGainLabelWidth = 64;
constexpr int kCustomFieldWidth = 52;
constexpr int kTrackRowSpacing = 8;
constexpr int kCustomRowSpacing = 6;
// The custom field accepts -1e6 to 1e6 seconds with up to two decimals.
constexpr double kLargestCustomFade = 1e6;

QLabel* trackLabel(AudioTrack track, QWidget* parent) {
    auto* label = new QLabel(audioTrackShortLabel(track), parent);
    label->setFont(rendivoFont(RendivoTextStyle::callout, parent->font()));
    label->setFixedWidth(kTrackLabelWidth);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel* secondaryCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(rendivoFont(RendivoTextStyle::caption, parent->font()));
    RendivoPalette::setTextColor(label, RendivoPalette::secondaryText(parent));
    return label;
}

// The field's text in the user's locale: up to two decimals, no trailing zeros.
QString localeFadeText(double seconds) {
    // Formats with two decimals, then trims zeros after the point. With a comma locale, 1.5 gives
    // "1,50" and then "1,5", and 2.0 gives "2,00", then "2,", then "2". Only text that contains
    // the point is trimmed, so the zeros of a whole number are never cut.
    const QLocale locale;
    QString text = locale.toString(seconds, 'f', 2);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

void clearLayout(QLayout* layout) {
    // takeAt(0) is repeated until it returns null. Each widget is hidden at once and deleted from
    // the event loop, and delete frees only the layout item.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

// The group starts from the gains and custom length it is given and keeps its own copies.
RangeGroup::RangeGroup(EditorModel& editor, std::map<AudioTrack, double> rangeGain, double customFade,
                       QWidget* parent)
    : InspectorGroup(QStringLiteral("Selected Range"), QString(), true, parent), m_editor(editor),
      m_rangeGain(std::move(rangeGain)), m_customFade(customFade) {
    setObjectName(QStringLiteral("rangeGroup"));
    QVBoxLayout* column = contentLayout();
    QWidget* body = content();

    auto* marks = new QHBoxLayout;
    m_start = makeAudioButton(QStringLiteral("Start"), body, QStringLiteral("arrow.right.to.line"),
                              QStringLiteral("Set the range start at the playhead (I)"));
    m_end = makeAudioButton(QStringLiteral("End"), body, QStringLiteral("arrow.left.to.line"),
                            QStringLiteral("Set the range end at the playhead (O)"));
    m_clear = makeAudioButton(QStringLiteral("Clear"), body, {}, QStringLiteral("Clear the selection (Esc)"));
    m_clear->setAccessibleName(QStringLiteral("Clear the selection"));
    marks->addWidget(m_start);
    marks->addWidget(m_end);
    marks->addStretch(1);
    marks->addWidget(m_clear);
    column->addLayout(marks);
    // Both marks use the model's current time at the moment of the click.
    connect(m_start, &QPushButton::clicked, this, [this] { m_editor.markIn(m_editor.currentTime()); });
    connect(m_end, &QPushButton::clicked, this, [this] { m_editor.markOut(m_editor.currentTime()); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_editor.setSelectedRange(std::nullopt); });

    m_note = new Note(QString(), body);
    column->addWidget(m_note);
    m_gainRows = new QWidget(body);
    auto* gainColumn = new QVBoxLayout(m_gainRows);
    gainColumn->setContentsMargins(0, 0, 0, 0);
    gainColumn->setSpacing(kTrackRowSpacing);
    column->addWidget(m_gainRows);

    column->addWidget(makeAudioDivider(body));
    m_fadeHeading = secondaryCaption(QString(), body);
    m_fadeHeading->setFont(rendivoFont(RendivoTextStyle::caption, font(), QFont::DemiBold));
    column->addWidget(m_fadeHeading);
    m_fadeRows = new QWidget(body);
    auto* fadeColumn = new QVBoxLayout(m_fadeRows);
    fadeColumn->setContentsMargins(0, 0, 0, 0);
    fadeColumn->setSpacing(kTrackRowSpacing);
    column->addWidget(m_fadeRows);

    auto* custom = new QHBoxLayout;
    custom->setSpacing(kCustomRowSpacing);
    QLabel* customLabel = secondaryCaption(QStringLiteral("Custom"), body);
    m_customField = new QLineEdit(body);
    m_customField->setAccessibleName(QStringLiteral("Custom fade length in seconds"));
    m_customField->setFixedWidth(kCustomFieldWidth);
    m_customField->setPlaceholderText(QStringLiteral("s"));
    auto* validator = new QDoubleValidator(-kLargestCustomFade, kLargestCustomFade, 2, m_customField);
    validator->setNotation(QDoubleValidator::StandardNotation);
    m_customField->setValidator(validator);
    m_customField->setText(localeFadeText(m_customFade));
    customLabel->setBuddy(m_customField);
    custom->addWidget(customLabel);
    custom->addWidget(m_customField);
    custom->addWidget(secondaryCaption(QStringLiteral("s"), body));
    custom->addStretch(1);
    column->addLayout(custom);
    // textEdited fires only on user edits, not on setText, so the initial text above does not
    // trigger a read.
    connect(m_customField, &QLineEdit::textEdited, this, &RangeGroup::readCustomFade);

    connect(&editor, &EditorModel::selectedRangeChanged, this, &RangeGroup::refresh);
    // A new build may change the available tracks, so the rows are checked against them and
    // rebuilt when needed.
    connect(&editor, &EditorModel::builtChanged, this, &RangeGroup::rebuildTracks);
    rebuildTracks();
}

double RangeGroup::rangeGain(AudioTrack track) const {
    const auto gain = m_rangeGain.find(track);
    // A track with no stored gain reads as 0 dB.
    return gain == m_rangeGain.end() ? 0.0 : gain->second;
}

void RangeGroup::stepRangeGain(AudioTrack track, int steps) {
    // Rounds to a whole dB before stepping, then clamps to the range limits. For example, 2.4
    // raised once gives round(2.4) + 1 = 3, and at kRangeGainMaxDB a raise stays at the maximum.
    const double gain = std::clamp(std::round(rangeGain(track)) + steps, kRangeGainMinDB, kRangeGainMaxDB);
    // The value is stored even when the track has no row, so it appears if a row for that track is
    // built later.
    m_rangeGain[track] = gain;
    if (QLabel* label = rangeGainLabel(track))
        label->setText(formatGainDB(1, gain));
}

QLabel* RangeGroup::rangeGainLabel(AudioTrack track) const {
    const auto row = m_rows.find(track);
    return row == m_rows.end() ? nullptr : row->second.gainLabel;
}

QPushButton* RangeGroup::applyButton(AudioTrack track) const {
    const auto row = m_rows.find(track);
    return row == m_rows.end() ? nullptr : row->second.apply;
}

QMenu* RangeGroup::fadeInMenu(AudioTrack track) const {
    const auto row = m_rows.find(track);
    return row == m_rows.end() ? nullptr : row->second.fadeIn;
}

QMenu* RangeGroup::fadeOutMenu(AudioTrack track) const {
    const auto row = m_rows.find(track);
    return row == m_rows.end() ? nullptr : row->second.fadeOut;
}

void RangeGroup::rebuildTracks() {
    // m_rows is a std::map, so shown is in key order. The test matches only when the model lists
    // the tracks in that same order; otherwise the rows are rebuilt even for the same set.
    const std::vector<AudioTrack> tracks = m_editor.availableAudioTracks();
    std::vector<AudioTrack> shown;
    for (const auto& [track, row] : m_rows)
        shown.push_back(track);
    if (shown == tracks) {
        // With unchanged tracks the existing rows, labels and menus are kept and only refreshed.
        refresh();
        return;
    }
    // m_rangeGain is not cleared, so a track that reappears shows the gain it had before.
    clearLayout(m_gainRows->layout());
    clearLayout(m_fadeRows->layout());
    m_rows.clear();
    for (AudioTrack track : tracks) {
        TrackRow row;
        const QString name = audioTrackShortLabel(track);

        row.gainRow = new QWidget(m_gainRows);
        auto* gain = new QHBoxLayout(row.gainRow);
        gain->setContentsMargins(0, 0, 0, 0);
        gain->addWidget(trackLabel(track, row.gainRow));
        row.gainLabel = new QLabel(formatGainDB(1, rangeGain(track)), row.gainRow);
        row.gainLabel->setFont(equalDigitsFont(rendivoFont(RendivoTextStyle::callout, font())));
        row.gainLabel->setFixedWidth(kGainLabelWidth);
        row.gainLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.gainLabel->setAccessibleName(name + QStringLiteral(" range gain"));
        auto* lower = new QToolButton(row.gainRow);
        lower->setText(QStringLiteral("\u2212"));
        lower->setAccessibleName(QStringLiteral("Lower ") + name + QStringLiteral(" range gain"));
        // Holding a button repeats the step, one dB per repeat.
        lower->setAutoRepeat(true);
        auto* raise = new QToolButton(row.gainRow);
        raise->setText(QStringLiteral("+"));
        raise->setAccessibleName(QStringLiteral("Raise ") + name + QStringLiteral(" range gain"));
        raise->setAutoRepeat(true);
        row.apply = makeAudioButton(QStringLiteral("Apply"), row.gainRow);
        row.apply->setAccessibleName(QStringLiteral("Apply ") + name + QStringLiteral(" range gain"));
        gain->addWidget(row.gainLabel);
        gain->addWidget(lower);
        gain->addWidget(raise);
        gain->addStretch(1);
        gain->addWidget(row.apply);
        m_gainRows->layout()->addWidget(row.gainRow);
        // Each lambda captures its track by value, so it stays bound to its own row's track.
        connect(lower, &QToolButton::clicked, this, [this, track] { stepRangeGain(track, -1); });
        connect(raise, &QToolButton::clicked, this, [this, track] { stepRangeGain(track, 1); });
        connect(row.apply, &QPushButton::clicked, this,
                [this, track] { m_editor.applyRangeGain(track, rangeGain(track)); });

        row.fadeRow = new QWidget(m_fadeRows);
        auto* fades = new QHBoxLayout(row.fadeRow);
        fades->setContentsMargins(0, 0, 0, 0);
        fades->addWidget(trackLabel(track, row.fadeRow));
        // Builds Fade In first and then Fade Out, each a button that only opens its menu.
        for (const bool in : {true, false}) {
            auto* button = new QToolButton(row.fadeRow);
            const QString text = in ? QStringLiteral("Fade In") : QStringLiteral("Fade Out");
            button->setText(text);
            button->setAccessibleName(name + QStringLiteral(" ") + text);
            button->setIcon(RendivoSymbols::icon(in ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right")));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(button);
            menu->setAccessibleName(name + QStringLiteral(" ") + text);
            button->setMenu(menu);
            (in ? row.fadeIn : row.fadeOut) = menu;
            fillFadeMenu(menu, track, in);
            fades->addWidget(button);
        }
        fades->addStretch(1);
        m_fadeRows->layout()->addWidget(row.fadeRow);
        // The row is inserted only once all its pointers are set, because the map stores a copy of
        // it.
        m_rows.emplace(track, row);
    }
    refresh();
}

void RangeGroup::fillFadeMenu(QMenu* menu, AudioTrack track, bool fadeIn) {
    // Clearing removes the previous actions, and their connections go with them, so refilling
    // never doubles an entry.
    menu->clear();
    const auto fade = [this, track, fadeIn](double length) {
        if (fadeIn)
            m_editor.fadeIn(track, length);
        else
            m_editor.fadeOut(track, length);
    };
    // The preset lengths come first and the custom length comes after the separator; each action
    // fades the captured track in the captured direction.
    for (double length : kFadeLengths)
        connect(menu->addAction(fadeLengthLabel(length)), &QAction::triggered, this, [fade, length] { fade(length); });
    menu->addSeparator();
    connect(menu->addAction(customFadeLabel(m_customFade)), &QAction::triggered, this,
            [this, fade] { fade(appliedCustomFade(m_customFade)); });
}

void RangeGroup::readCustomFade() {
    bool ok = false;
    // Parses in the user's locale, matching localeFadeText. Text that does not parse, such as an
    // empty field, returns early and keeps the previous length.
    const double value = QLocale().toDouble(m_customField->text(), &ok);
    if (!ok)
        return;
    m_customFade = value;
    // Every menu is refilled so that each custom item's label and length follow the new value.
    for (auto& [track, row] : m_rows) {
        fillFadeMenu(row.fadeIn, track, true);
        fillFadeMenu(row.fadeOut, track, false);
    }
}

void RangeGroup::refresh() {
    const std::optional<TimeRange>& range = m_editor.selectedRange();
    setSubtitle(range ? selectedRangeSubtitle(*range) : QString());
    m_clear->setVisible(range.has_value());
    m_note->setText(range ? selectedRangeNote(*range)
                          : QStringLiteral("Shift-drag the timeline, or press I and O at the playhead, to pick a "
                                           "range to adjust."));
    // The gain rows show only with a selection, while the fades always show. Their heading says
    // whether they apply inside the range or at the trimmed ends.
    m_gainRows->setVisible(range.has_value());
    m_fadeHeading->setText(range ? QStringLiteral("Fades inside the selected range")
                                 : QStringLiteral("Fades at the trimmed start and end"));
}

}  // namespace rendivo

#include "moc_RangeGroup.cpp"
