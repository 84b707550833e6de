/*
 * Turns an audio file into timed words. The recognizer holds the three model paths and an audio
 * reader, and each open() hands them to a new PocketsphinxRecognition. analyzeSequence then reads
 * 0.1 s blocks on its own thread and feeds them to a decoder it makes there. Utterances are cut at
 * the end of heard speech or after 30 s, and each utterance's segments are delivered as one
 * result. Times are the first block's presentation time plus the samples fed so far, divided by
 * the sample rate. finalizeAndFinish delivers the last open utterance; cancelAndFinishNow only
 * raises a flag that the read loop checks between blocks.
 */
#include "platform/PocketsphinxSpeechRecognizer.h"

#include "model/Error.h"
#include "platform/LocaleIdentifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <atomic>

namespace rendivo {

namespace {

// supportedLocale answers this exact string for any locale that hasSameLanguageAndRegion matches
// to it.
const QString kLocale = QStringLiteral("en-US");
// Blocks of 0.1 s: the decoder's speech detection is read after each.
constexpr int kBlockFrames = PocketsphinxSpeechRecognizer::kSampleRate / 10;

// unique_ptr calls this only for a non-null pointer, so a failed ps_init is never freed.
struct DecoderDeleter {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
using Decoder = std::unique_ptr<ps_decoder_t, DecoderDeleter>;

// Every error raised in this file has this domain and code -1; only the description tells them
// apart.
Error pocketsphinxError(const QString& description) {
    return Error(QStringLiteral("Pocketsphinx"), -1, description);
}

// Loads the model into a new decoder; throws when it cannot.
Decoder makeDecoder(const PocketsphinxSpeechRecognizer::ModelFiles& files) {
    // The library writes its progress to stderr unless told otherwise; the
    // setting is process-wide.
    static std::once_flag quiet;
    // call_once keeps this to a single call even when isAvailable and several analyses make
    // decoders at the same time.
    std::call_once(quiet, [] { err_set_logfp(nullptr); });
    // The encoded names must outlive cmd_ln_parse_r, because `arguments` points into them.
    QByteArray acousticModel = QFile::encodeName(files.acousticModel);
    QByteArray languageModel = QFile::encodeName(files.languageModel);
    QByteArray dictionary = QFile::encodeName(files.dictionary);
    // cmd_ln_parse_r takes `char*` arguments, so the flag names are writable arrays rather than
    // string literals.
    char hmm[] = "-hmm", lm[] = "-lm", dict[] = "-dict";
    char* arguments[] = {hmm, acousticModel.data(), lm, languageModel.data(), dict, dictionary.data()};
    // Three flag/value pairs, so std::size gives 6; strict parsing refuses any flag the library
    // does not define.
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), int32(std::size(arguments)), arguments, TRUE);
    if (!config)
        throw pocketsphinxError(QStringLiteral("The speech recognizer's settings were refused."));
    Decoder decoder(ps_init(config));
    cmd_ln_free_r(config);  // the decoder keeps its own reference
    if (!decoder)
        throw pocketsphinxError(QStringLiteral("The speech model could not be loaded."));
    return decoder;
}

// One recognition per open(); all its state serves a single pass of analyzeSequence, and the
// decoder is kept after that pass so finalizeAndFinish can end the last utterance.
class PocketsphinxRecognition final : public SpeechRecognition {
public:
    PocketsphinxRecognition(PocketsphinxSpeechRecognizer::ModelFiles files, std::unique_ptr<AudioFileStream> stream)
        : m_files(std::move(files)), m_stream(std::move(stream)) {}

    // Returns the end of the fed audio in seconds. For example, a first block at 2.0 s followed by
    // 48000 samples gives 2.0 + 3.0 = 5.0. Returns none when there is no audio, after a cancel, or
    // when nothing was fed.
    std::optional<double> analyzeSequence() override {
        if (!m_stream->hasAudio())
            return std::nullopt;
        // open() asked the reader for this format; only the rate and channel count are checked
        // here.
        if (m_stream->sampleRate() != PocketsphinxSpeechRecognizer::kSampleRate || m_stream->channels() != 1)
            throw pocketsphinxError(QStringLiteral("The audio was not delivered as 16 kHz mono."));
        m_decoder = makeDecoder(m_files);
        // A cancel takes effect after at most one more block read.
        while (!m_cancelled.load()) {
            std::optional<AudioBlock> block = m_stream->read(kBlockFrames);
            if (!block)
                break;
            // Empty blocks neither set the origin nor start an utterance.
            if (block->frameCount <= 0)
                continue;
            feed(*block);
        }
        // A cancelled pass drops the decoder, so the words of an open utterance are never
        // delivered.
        if (m_cancelled.load() || m_samplesFed == 0) {
            m_decoder.reset();
            return std::nullopt;
        }
        return secondsAt(m_samplesFed);
    }

    // The time argument is unused. The open utterance is ended here so that its words arrive
    // before endResults.
    void finalizeAndFinish(double) override {
        if (m_decoder && m_inUtterance)
            endUtterance();
        m_decoder.reset();
        endResults();
    }

    // Leaves the decoder alone; it belongs to the thread running analyzeSequence.
    void cancelAndFinishNow() override {
        m_cancelled.store(true);
        endResults();
    }

private:
    void feed(const AudioBlock& block) {
        // Only the first fed block's timestamp counts; later blocks are timed by sample count
        // alone, so gaps in the stream are not seen.
        if (!m_origin)
            m_origin = static_cast<double>(block.presentationTimeNs) / 1e9;
        if (!m_inUtterance)
            startUtterance();
        // Mono int16, so the frame count is also the sample count.
        const auto* samples = reinterpret_cast<const int16*>(block.data);
        if (ps_process_raw(m_decoder.get(), samples, static_cast<size_t>(block.frameCount), FALSE, FALSE) < 0)
            throw pocketsphinxError(QStringLiteral("The speech recognizer could not process the audio."));
        m_samplesFed += block.frameCount;
        const bool inSpeech = ps_get_in_speech(m_decoder.get()) != 0;
        // Speech ends only after this utterance has heard some; the silence before the first
        // speech never ends an utterance.
        const bool speechEnded = m_heardSpeech && !inSpeech;
        m_heardSpeech = m_heardSpeech || inSpeech;
        // 30 × 16000 = 480000 samples. An utterance started at sample 960000 ends once 1440000
        // samples are fed, which is 300 blocks of 1600.
        const auto maxSamples = static_cast<std::int64_t>(PocketsphinxSpeechRecognizer::kMaxUtteranceSeconds *
                                                          PocketsphinxSpeechRecognizer::kSampleRate);
        if (speechEnded || m_samplesFed - m_utteranceStart >= maxSamples)
            endUtterance();
    }

    // Every utterance starts a new stream, so that its frames count from its
    // own first sample; counting across utterances drifts at each boundary.
    void startUtterance() {
        // ps_start_utt is skipped when ps_start_stream fails.
        if (ps_start_stream(m_decoder.get()) < 0 || ps_start_utt(m_decoder.get()) < 0)
            throw pocketsphinxError(QStringLiteral("The speech recognizer could not start an utterance."));
        m_utteranceStart = m_samplesFed;
        m_inUtterance = true;
        m_heardSpeech = false;
    }

    void endUtterance() {
        // Cleared before the call that may throw, so finalizeAndFinish does not end this utterance
        // a second time.
        m_inUtterance = false;
        if (ps_end_utt(m_decoder.get()) < 0)
            throw pocketsphinxError(QStringLiteral("The speech recognizer could not finish an utterance."));
        const double utteranceStart = secondsAt(m_utteranceStart);
        const double fedEnd = secondsAt(m_samplesFed);
        SpeechResult result;
        for (ps_seg_t* segment = ps_seg_iter(m_decoder.get()); segment; segment = ps_seg_next(segment)) {
            const std::optional<QString> word = PocketsphinxSpeechRecognizer::spokenWord(QString::fromUtf8(ps_seg_word(segment)));
            if (!word)
                continue;
            int startFrame = 0, endFrame = 0;
            ps_seg_frames(segment, &startFrame, &endFrame);
            // At 100 frames per second each frame is 0.01 s, and the end frame is inclusive. For
            // example, utteranceStart 5.0 with frames 120 to 149 gives 6.2 to 6.5 s. Both ends are
            // kept within the fed audio, and the end is never before the start.
            const double perFrame = 1.0 / PocketsphinxSpeechRecognizer::kFramesPerSecond;
            const double start = std::min(utteranceStart + startFrame * perFrame, fedEnd);
            const double end = std::clamp(utteranceStart + (endFrame + 1) * perFrame, start, fedEnd);
            result.push_back(SpeechTextRun{*word, TimeRange{start, end}});
        }
        // An utterance of only silence or noise tokens delivers nothing.
        if (!result.empty())
            deliverResult(std::move(result));
    }

    // Before the first block the origin counts as 0.
    double secondsAt(std::int64_t sample) const {
        return m_origin.value_or(0) + static_cast<double>(sample) / PocketsphinxSpeechRecognizer::kSampleRate;
    }

    PocketsphinxSpeechRecognizer::ModelFiles m_files;
    std::unique_ptr<AudioFileStream> m_stream;
    Decoder m_decoder;
    // Atomic because cancelAndFinishNow may run on another thread than analyzeSequence.
    std::atomic<bool> m_cancelled{false};
    std::optional<double> m_origin;
    std::int64_t m_samplesFed = 0;
    std::int64_t m_utteranceStart = 0;
    bool m_inUtterance = false;
    // Whether the decoder has reported speech since this utterance started.
    bool m_heardSpeech = false;
};

}  // namespace

PocketsphinxSpeechRecognizer::PocketsphinxSpeechRecognizer(std::shared_ptr<const AudioFileReader> reader,
                                                           QString modelDirectory)
    : m_reader(std::move(reader)) {
    // Layout: <modelDirectory>/en-us/en-us is the acoustic model folder, next to en-us.lm.bin and
    // cmudict-en-us.dict.
    const QDir folder(QDir(modelDirectory).filePath(QStringLiteral("en-us")));
    m_files = ModelFiles{folder.filePath(QStringLiteral("en-us")), folder.filePath(QStringLiteral("en-us.lm.bin")),
                         folder.filePath(QStringLiteral("cmudict-en-us.dict"))};
}

QString PocketsphinxSpeechRecognizer::packagedModelDirectory() {
    return QStringLiteral(RENDIVO_POCKETSPHINX_MODEL_DIR);
}

std::optional<QString> PocketsphinxSpeechRecognizer::spokenWord(const QString& token) {
    // Whole tokens wrapped in <>, [] or ++ are the decoder's own tokens; variantMark is a trailing
    // "(digits)".
    static const QRegularExpression recognizerToken(QStringLiteral(R"(^(<.*>|\[.*\]|\+.*\+)$)"));
    static const QRegularExpression variantMark(QStringLiteral(R"(\(\d+\)$)"));
    if (token.isEmpty() || recognizerToken.match(token).hasMatch())
        return std::nullopt;
    QString word = token;
    // A token such as "(2)" becomes empty here and is dropped.
    word.remove(variantMark);
    if (word.isEmpty())
        return std::nullopt;
    return word;
}

bool PocketsphinxSpeechRecognizer::modelFilesExist() const {
    // Checks only the kinds of the paths; whether they load is left to isAvailable.
    return QFileInfo(m_files.acousticModel).isDir() && QFileInfo(m_files.languageModel).isFile() &&
           QFileInfo(m_files.dictionary).isFile();
}

// The mutex lets one caller at a time try a load. Only success is remembered, so a failed check is
// tried again on the next call. The test decoder is freed at once.
bool PocketsphinxSpeechRecognizer::isAvailable() const {
    std::lock_guard lock(m_mutex);
    if (m_decoderLoaded)
        return true;
    if (!modelFilesExist())
        return false;
    try {
        makeDecoder(m_files);
    } catch (const Error&) {
        return false;
    }
    m_decoderLoaded = true;
    return true;
}

std::optional<QString> PocketsphinxSpeechRecognizer::supportedLocale(const QString& locale) const {
    if (hasSameLanguageAndRegion(locale, kLocale))
        return kLocale;
    return std::nullopt;
}

SpeechModelStatus PocketsphinxSpeechRecognizer::modelStatus(const QString& locale) const {
    // Answers only installed or unsupported.
    return supportedLocale(locale) && modelFilesExist() ? SpeechModelStatus::installed : SpeechModelStatus::unsupported;
}

// The locale is unused. The format asked for here is the one analyzeSequence checks, and each
// recognition gets its own copy of the model paths.
std::shared_ptr<SpeechRecognition> PocketsphinxSpeechRecognizer::open(const QString& audioPath, const QString&) const {
    std::unique_ptr<AudioFileStream> stream =
        m_reader->open(audioPath, AudioReadFormat{SampleFormat::Int16, kSampleRate, 1});
    return std::make_shared<PocketsphinxRecognition>(m_files, std::move(stream));
}

}  // namespace rendivo
