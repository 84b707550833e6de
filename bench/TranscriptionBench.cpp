// Transcription on one core: the real-time factor of the transcription
// service over 60 s of synthesised speech next to `pocketsphinx_continuous
// -infile` with the same model on the same 16 kHz WAV (goal: within 1.1 × the
// command line's time), and the word error rate on twenty tutorial-like
// sentences read by espeak-ng (en-us) and flite (cmu_us_slt), each written as
// a take's "microphone.mov" through the program's movie writer, and on the
// five human-read clips of pocketsphinx-testdata.
//
// The program pins itself to one core (`--core=N`, default 0) before
// anything runs; the command line inherits the pinning. The error rates are
// printed first, then the two benchmarks run.

#include "analysis/SpeechRecognizerTranscriptionService.h"
#include "platform/FfmpegAudioFileReader.h"
#include "platform/PocketsphinxSpeechRecognizer.h"

#include "analysis/SpeechMovie.h"
#include "analysis/TranscriptionTestSupport.h"
#include "support/AudioTestFiles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sched.h>

#include <cstdio>
#include <cstring>

using namespace rendivo;

namespace {

// Builds a corpus once, then scores and times speech recognition on it. The corpus holds two
// synthesised voices reading the sentences below plus human clips from the model's test data, each
// stored as a take movie, and a 60 s 16 kHz WAV made by joining the synthesised speech.
// printErrorRates transcribes every take and divides the word-level edit distance by the reference
// word count, per voice. Two benchmark cases time the transcription service and the
// pocketsphinx_continuous command on that one WAV and report a real-time-factor counter. The
// corpus is built lazily and shared by both, so whichever runs first pays for synthesis.
const char* const kSentences[] = {
    "Open the settings window and choose the recording tab.",
    "Click the red button to start a new recording.",
    "Drag the corner of the frame to change the size of the capture area.",
    "Press the space bar to pause the recording at any time.",
    "The timeline shows every clip you recorded in order.",
    "Select a clip and press delete to remove it from the project.",
    "Use the zoom slider to see more detail on the timeline.",
    "Turn on the microphone before you begin to speak.",
    "You can add captions after the recording is finished.",
    "Export the video when you are happy with the result.",
    "Choose a folder where the finished file will be saved.",
    "The camera view can be moved to any corner of the screen.",
    "Cut out the long pauses to keep the lesson short.",
    "Type a title for the project in the box at the top.",
    "The preview plays the edited video with the sound.",
    "Move the cursor over a button to see what it does.",
    "Save your work often so that nothing is lost.",
    "Close the editor when you are done with the changes.",
    "Check the sound level before you record a long lesson.",
    "Share the finished tutorial with your class or your team.",
};

// Length the timed WAV is cut or padded to, and the seconds of audio credited per iteration in the
// rtf counters.
constexpr double kTimedSeconds = 60;

struct Take {
    QString movie;
    QString reference;
};

// The temporary directory holds every generated WAV and movie, so each Take's paths stay valid
// only while the Corpus lives.
struct Corpus {
    QTemporaryDir dir;
    std::vector<std::pair<QString, std::vector<Take>>> voices;  // voice name → takes
    QString timedWav;                                           // 60 s, 16 kHz mono
};

// Lowercases the text, removes every character that is neither a word character nor whitespace,
// and splits on whitespace runs, dropping empty pieces; "Click the red button." gives click, the,
// red, button, and "don't" becomes "dont".
QStringList normalisedWords(const QString& text) {
    QString plain = text.toLower();
    plain.remove(QRegularExpression(QStringLiteral("[^\\w\\s]")));
    return plain.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Substitutions, deletions and insertions that turn `reference` into `hypothesis`.
int editDistance(const QStringList& reference, const QStringList& hypothesis) {
    // One-row Levenshtein over words: after pass i, row[j] is the distance between the first i
    // reference words and the first j hypothesis words. The first row costs j insertions.
    std::vector<int> row(static_cast<std::size_t>(hypothesis.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        // diagonal carries the previous pass's row[j-1] before it is overwritten. Trace for
        // reference a b against a c: the row goes 0 1 2, then 1 0 1, then 2 1 1, so the result is
        // 1.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= hypothesis.size(); ++j) {
            const int above = row[static_cast<std::size_t>(j)];
            const int substitution = diagonal + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            row[static_cast<std::size_t>(j)] = std::min({substitution, above + 1, row[static_cast<std::size_t>(j) - 1] + 1});
            diagonal = above;
        }
    }
    return row.back();
}

// Waits with no timeout. Success requires both a normal exit and exit code 0, and the child's
// stderr is forwarded so a failing synthesiser's message shows.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

Take makeTake(const QString& folder, const QString& speechFile, const QString& reference) {
    QDir().mkpath(folder);
    int rate = 0;
    // readMonoSamples reports the file's rate through rate, and the movie is written at that rate.
    const std::vector<float> samples = test::readMonoSamples(speechFile, rate);
    Take take{QDir(folder).filePath(QStringLiteral("microphone.mov")), reference};
    test::writeAudioMovie(take.movie, samples, rate);
    return take;
}

Corpus& corpus() {
    // The static is set by the lambda on first call only; later calls reuse the same corpus.
    static Corpus* built = [] {
        auto* c = new Corpus;
        const QDir root(c->dir.path());
        std::vector<float> timed;
        const struct {
            QString name;
            QString program;
            QStringList (*arguments)(const QString& text, const QString& wav);
        } synthesisers[] = {
            {"espeak-ng en-us", "espeak-ng",
             [](const QString& text, const QString& wav) { return QStringList{"-v", "en-us", "-w", wav, text}; }},
            {"flite cmu_us_slt", "flite",
             [](const QString& text, const QString& wav) { return QStringList{"-voice", "slt", "-t", text, "-o", wav}; }},
        };
        for (const auto& voice : synthesisers) {
            std::vector<Take> takes;
            for (int i = 0; i < static_cast<int>(std::size(kSentences)); ++i) {
                // Each take gets a folder named program-index, with its WAV written as a sibling
                // file of the same name plus ".wav".
                const QString folder = root.filePath(QStringLiteral("%1-%2").arg(voice.program).arg(i));
                const QString wav = folder + QStringLiteral(".wav");
                const QString text = QString::fromUtf8(kSentences[i]);
                // A synthesiser failure ends the program with code 1 instead of scoring a partial
                // corpus.
                if (!run(voice.program, voice.arguments(text, wav))) {
                    std::fprintf(stderr, "%s failed\n", qPrintable(voice.program));
                    std::exit(1);
                }
                takes.push_back(makeTake(folder, wav, text));
                int rate = 16000;
                const std::vector<float> speech = test::readMonoSamples(wav, rate);
                timed.insert(timed.end(), speech.begin(), speech.end());
                // 8000 zero samples is 0.5 s of silence at the timed WAV's 16 kHz, placed between
                // sentences.
                timed.insert(timed.end(), 8000, 0.0f);
            }
            c->voices.emplace_back(voice.name, std::move(takes));
        }
        // The human clips live in test/data/librivox beside the packaged model. If the
        // transcription file cannot be opened, this voice has no takes and prints 0.0 % over 0
        // words.
        const QDir human(QDir(PocketsphinxSpeechRecognizer::packagedModelDirectory())
                             .absoluteFilePath(QStringLiteral("../test/data/librivox")));
        QFile transcription(human.filePath(QStringLiteral("transcription")));
        std::vector<Take> clips;
        if (transcription.open(QIODevice::ReadOnly)) {
            // Captures the text between <s> and </s> and the clip id in parentheses. For "<s>hello
            // world</s> (clip1)" the reference is "hello world", the audio is clip1.wav and the
            // take folder is clip1.
            static const QRegularExpression line(QStringLiteral(R"(<s>(.*)</s>\s*\((.+)\))"));
            for (const QString& text : QString::fromUtf8(transcription.readAll()).split(QLatin1Char('\n'))) {
                const auto match = line.match(text);
                if (match.hasMatch())
                    clips.push_back(makeTake(root.filePath(match.captured(2)),
                                             human.filePath(match.captured(2) + QStringLiteral(".wav")),
                                             match.captured(1)));
            }
        }
        c->voices.emplace_back(QStringLiteral("human (pocketsphinx-testdata)"), std::move(clips));
        // Truncates or zero-pads the joined speech to exactly 60 × 16000 = 960,000 samples.
        timed.resize(static_cast<std::size_t>(kTimedSeconds * 16000), 0.0f);
        c->timedWav = root.filePath(QStringLiteral("timed.wav"));
        test::writeWav(c->timedWav, 16000, 1, timed);
        return c;
    }();
    return *built;
}

// Waits up to 3,600,000 ms for the result. A failure or a timeout ends the program, since a
// missing transcript would skew the error rate.
Transcription transcribe(const std::shared_ptr<const SpeechRecognizer>& recognizer, const QString& path) {
    SpeechRecognizerTranscriptionService service(recognizer);
    test::TranscriptionRun transcription(service, path, QStringLiteral("en-US"));
    const test::TranscriptionOutcome& outcome = transcription.finish(3'600'000);
    if (!outcome.result) {
        std::fprintf(stderr, "transcription of %s failed: %s\n", qPrintable(path),
                     outcome.error ? qPrintable(outcome.error->errorDescription()) : "timed out");
        std::exit(1);
    }
    return *outcome.result;
}

std::shared_ptr<const SpeechRecognizer> makeRecognizer() {
    return std::make_shared<PocketsphinxSpeechRecognizer>(std::make_shared<FfmpegAudioFileReader>());
}

void printErrorRates() {
    const auto recognizer = makeRecognizer();
    for (const auto& [voice, takes] : corpus().voices) {
        int errors = 0, words = 0;
        for (const Take& take : takes) {
            QStringList hypothesis;
            for (const TimedWord& word : transcribe(recognizer, take.movie).words)
                hypothesis << word.text;
            const QStringList reference = normalisedWords(take.reference);
            // The hypothesis is joined and normalised the same way as the reference, so the
            // recogniser's case and punctuation are not counted as errors.
            errors += editDistance(reference, normalisedWords(hypothesis.join(QLatin1Char(' '))));
            words += static_cast<int>(reference.size());
        }
        std::printf("WER %-32s %5.1f %% (%d errors in %d words, %zu takes)\n", qPrintable(voice),
                    words ? 100.0 * errors / words : 0.0, errors, words, takes.size());
    }
}

void BM_TranscriptionService(benchmark::State& state) {
    const QString wav = corpus().timedWav;
    // Made once, as the program makes it once: its availability check loads
    // the model on the first run only.
    const auto recognizer = makeRecognizer();
    for (auto _ : state)
        benchmark::DoNotOptimize(transcribe(recognizer, wav).words.size());
    // kIsRate divides by elapsed seconds and kInvert flips it, giving elapsed / (60 × iterations).
    // For example, 3 iterations in 18 s give 18 / 180 = 0.1 s of work per second of audio.
    state.counters["rtf"] = benchmark::Counter(kTimedSeconds * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Three fixed iterations timed by wall clock, since each pass over the minute of audio takes
// seconds.
BENCHMARK(BM_TranscriptionService)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

void BM_PocketsphinxContinuous(benchmark::State& state) {
    const QString wav = corpus().timedWav;
    const QDir model(QDir(PocketsphinxSpeechRecognizer::packagedModelDirectory()).filePath(QStringLiteral("en-us")));
    // Paths point into the packaged en-us model so both sides decode with the same acoustic model,
    // language model and dictionary. The decoder's log goes to /dev/null.
    const QStringList arguments{"-infile", wav, "-hmm", model.filePath("en-us"), "-lm", model.filePath("en-us.lm.bin"),
                                "-dict", model.filePath("cmudict-en-us.dict"), "-logfn", "/dev/null"};
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("pocketsphinx_continuous"), arguments);
        // Any failure skips the case with an error instead of ending the program. Unlike run(),
        // stderr is not forwarded here.
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("pocketsphinx_continuous failed (package pocketsphinx)");
            return;
        }
        benchmark::DoNotOptimize(process.readAllStandardOutput().size());
    }
    state.counters["rtf"] = benchmark::Counter(kTimedSeconds * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PocketsphinxContinuous)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    int core = 0;
    bool skipErrorRates = false;
    std::vector<char*> rest;
    // argv[0] matches neither option, so it stays first in rest, where benchmark::Initialize
    // expects the program name.
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--core=", 7) == 0)
            core = std::atoi(argv[i] + 7);
        else if (std::strcmp(argv[i], "--no-wer") == 0)
            skipErrorRates = true;
        else
            rest.push_back(argv[i]);
    }
    // Pid 0 means the calling thread. Setting the affinity before QCoreApplication and any other
    // thread exists lets later threads and the pocketsphinx_continuous children inherit the single
    // core.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    if (sched_setaffinity(0, sizeof(one), &one) != 0) {
        std::perror("sched_setaffinity");
        return 1;
    }
    QCoreApplication app(argc, argv);
    if (!skipErrorRates)
        printErrorRates();
    // Initialize rewrites its count and array, so it gets this copy and not main's argc and argv.
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
