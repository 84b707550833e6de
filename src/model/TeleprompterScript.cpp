/*
 * Derives a script's cues from its text and serialises the script together with its prompter
 * settings. cues parses the text again on each call rather than storing anything, so cue ids
 * always follow the current text. fromJson takes every fallback from a default-constructed
 * instance, which keeps the defaults in the struct declaration only. toJson writes the same eleven
 * keys back.
 */
#include "model/TeleprompterScript.h"

#include "model/Json.h"
#include "model/ScriptBlock.h"

namespace rendivo {

std::vector<ScriptCue> TeleprompterScript::cues() const {
    std::vector<ScriptCue> out;
    // Speech blocks yield no scriptCue and are dropped, so the result holds only cues, in text
    // order.
    for (const ScriptBlock& block : ScriptBlock::parse(text))
        if (auto cue = block.scriptCue())
            out.push_back(std::move(*cue));
    return out;
}

TeleprompterScript TeleprompterScript::fromJson(const QJsonValue& value) {
    const QJsonObject o = json::requireObject(value, "TeleprompterScript");
    // Each key below falls back to this instance's member on its own. Changing a default in the
    // struct therefore changes what a missing key reads as.
    const TeleprompterScript d;
    TeleprompterScript s;
    s.formatVersion = json::decode<int>(o, QStringLiteral("formatVersion"), d.formatVersion);
    s.text = json::decode<QString>(o, QStringLiteral("text"), d.text);
    s.fontSize = json::decode<double>(o, QStringLiteral("fontSize"), d.fontSize);
    s.scrollSpeed = json::decode<double>(o, QStringLiteral("scrollSpeed"), d.scrollSpeed);
    s.opacity = json::decode<double>(o, QStringLiteral("opacity"), d.opacity);
    s.width = json::decode<double>(o, QStringLiteral("width"), d.width);
    s.height = json::decode<double>(o, QStringLiteral("height"), d.height);
    s.alwaysOnTop = json::decode<bool>(o, QStringLiteral("alwaysOnTop"), d.alwaysOnTop);
    s.presenterView = json::decode<bool>(o, QStringLiteral("presenterView"), d.presenterView);
    s.autoTriggerCues = json::decode<bool>(o, QStringLiteral("autoTriggerCues"), d.autoTriggerCues);
    s.lastScrollOffset = json::decode<double>(o, QStringLiteral("lastScrollOffset"), d.lastScrollOffset);
    return s;
}

QJsonValue TeleprompterScript::toJson() const {
    QJsonObject o;
    json::put(o, QStringLiteral("formatVersion"), formatVersion);
    json::put(o, QStringLiteral("text"), text);
    json::put(o, QStringLiteral("fontSize"), fontSize);
    json::put(o, QStringLiteral("scrollSpeed"), scrollSpeed);
    json::put(o, QStringLiteral("opacity"), opacity);
    json::put(o, QStringLiteral("width"), width);
    json::put(o, QStringLiteral("height"), height);
    json::put(o, QStringLiteral("alwaysOnTop"), alwaysOnTop);
    json::put(o, QStringLiteral("presenterView"), presenterView);
    json::put(o, QStringLiteral("autoTriggerCues"), autoTriggerCues);
    json::put(o, QStringLiteral("lastScrollOffset"), lastScrollOffset);
    return o;
}

}  // namespace rendivo
