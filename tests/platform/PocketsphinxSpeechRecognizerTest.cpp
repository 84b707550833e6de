/*
 * Tests the Pocketsphinx recognizer's locale matching, its filtering of decoder tokens and its
 * cancellation, with a FakeAudioFileReader in place of real media. POSIX names, encodings,
 * modifiers and scripts of US English map to "en-US", and every other locale is refused. With an
 * empty model folder the recognizer is unavailable, and it reports the model unsupported while
 * still matching the locale. The last test runs a long analysis on its own thread and cancels it
 * from the test thread.
 */
#include "platform/PocketsphinxSpeechRecognizer.h"

#include "platform/FakeAudioFileReader.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

using namespace rendivo;

namespace {

// std::nullopt in supported means supportedLocale refuses the locale.
struct LocaleCase {
    std::string_view name;
    QString locale;
    std::optional<QString> supported;
};

const LocaleCase kLocaleCases[] = {
    {"Identifier", "en-US", QStringLiteral("en-US")},
    {"PosixNameWithEncoding", "en_US.UTF-8", QStringLiteral("en-US")},
    {"LowerCaseRegionAndModifier", "en_us@euro", QStringLiteral("en-US")},
    {"WithScript", "en-Latn-US", QStringLiteral("en-US")},
    {"LanguageWithoutRegion", "en", std::nullopt},
    {"OtherRegion", "en-GB", std::nullopt},
    {"OtherLanguage", "de-DE", std::nullopt},
    {"CLocale", "C.UTF-8", std::nullopt},
    {"Empty", "", std::nullopt},
};

// Lets gtest print a failing parameter by its name instead of the struct's raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class PocketsphinxLocale : public ::testing::TestWithParam<LocaleCase> {};

// Uses the default model location, so "installed" here depends on the model being present there.
TEST_P(PocketsphinxLocale, OnlyUsEnglishIsSupportedAndHasItsModelInstalled) {
    const PocketsphinxSpeechRecognizer recognizer(std::make_shared<FakeAudioFileReader>());
    EXPECT_EQ(recognizer.supportedLocale(GetParam().locale), GetParam().supported);
    EXPECT_EQ(recognizer.modelStatus(GetParam().locale),
              GetParam().supported ? SpeechModelStatus::installed : SpeechModelStatus::unsupported);
}

INSTANTIATE_TEST_SUITE_P(Names, PocketsphinxLocale, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PocketsphinxSpeechRecognizer, DecoderTokensAreDroppedAndVariantMarksRemoved) {
    // Tokens in angle brackets, square brackets or plus signs are decoder marks and give no word.
    // A trailing "(2)" is stripped, so "read(2)" becomes "read", while "(2)" alone leaves nothing.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"<s>", std::nullopt},          {"</s>", std::nullopt},   {"<sil>", std::nullopt},
        {"[NOISE]", std::nullopt},      {"[SPEECH]", std::nullopt}, {"+BREATH+", std::nullopt},
        {"read(2)", QStringLiteral("read")}, {"don't", QStringLiteral("don't")}, {"hello", QStringLiteral("hello")},
        {"(2)", std::nullopt},          {"", std::nullopt},
    };
    for (const auto& [token, word] : cases)
        EXPECT_EQ(PocketsphinxSpeechRecognizer::spokenWord(token), word) << token.toStdString();
}

TEST(PocketsphinxSpeechRecognizer, WithoutItsModelItIsUnavailableAndEveryModelUnsupported) {
    const test::TempDir empty;
    // The second argument is the model folder, here an empty temporary one.
    const PocketsphinxSpeechRecognizer recognizer(std::make_shared<FakeAudioFileReader>(), empty.path());
    EXPECT_FALSE(recognizer.isAvailable());
    // Locale matching does not look at the model, but modelStatus does, so the two answers differ.
    EXPECT_EQ(recognizer.supportedLocale(QStringLiteral("en-US")), QStringLiteral("en-US"));
    EXPECT_EQ(recognizer.modelStatus(QStringLiteral("en-US")), SpeechModelStatus::unsupported);
}

TEST(PocketsphinxSpeechRecognizer, ACancelStopsALongAnalysisAndEndsTheResults) {
    // Ten minutes of quiet noise, read at the engine's own format.
    constexpr int kRate = PocketsphinxSpeechRecognizer::kSampleRate;
    FakeAudioFileReader::Script script;
    script.sampleRate = kRate;
    // Builds 600 one-second mono Int16 blocks, each stamped with its start time. Values stay
    // between -20 and 20; for example i = 0 in second 0 gives -20.
    for (int second = 0; second < 600; ++second) {
        AudioBlock block = AudioBlock::allocate(SampleFormat::Int16, kRate, 1, kRate,
                                                static_cast<HostTimeNs>(second) * kNanosecondsPerSecond);
        auto* samples = reinterpret_cast<std::int16_t*>(block.data);
        for (int i = 0; i < kRate; ++i)
            samples[i] = static_cast<std::int16_t>((i * 7919 + second) % 41 - 20);
        script.blocks.push_back(block);
    }
    auto reader = std::make_shared<FakeAudioFileReader>();
    reader->setScript(QStringLiteral("long.mov"), script);
    const PocketsphinxSpeechRecognizer recognizer(reader);
    ASSERT_TRUE(recognizer.isAvailable());
    const auto recognition = recognizer.open(QStringLiteral("long.mov"), QStringLiteral("en-US"));

    // Starts at 0.0 rather than empty, so the check below passes only if analyzeSequence really
    // returned std::nullopt.
    std::optional<double> lastSample = 0.0;
    std::thread analysis([&] { lastSample = recognition->analyzeSequence(); });
    // Cancels after 200 ms, so the ten minutes of audio are expected to still be under analysis.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    recognition->cancelAndFinishNow();
    // Joins before reading lastSample, so the analysis thread's write is complete and visible.
    analysis.join();
    EXPECT_FALSE(lastSample);
    // Once cancelled, the recognition has no result left to hand out.
    EXPECT_FALSE(recognition->nextResult());
}

}  // namespace
