/*
 * Checks the process-wide error log: each recorded entry gets a code derived from the thrown
 * exception's type, plus the caller's context and a valid date. The log holds at most forty
 * entries, dropping the oldest first, and keeps each recorder's entries in order when several
 * threads record and read at once. Because every test goes through ErrorLog::shared(), the fixture
 * clears it before and after each test so no entries carry over between tests.
 */
#include "model/ErrorLog.h"

#include "model/FaultInjection.h"
#include "model/RendivoError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

using namespace rendivo;

namespace {

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override { ErrorLog::shared().clear(); }
    void TearDown() override { ErrorLog::shared().clear(); }
};

// raise throws the exception under test; code is the text the log is expected to derive from it.
struct CodeCase {
    const char* name;
    std::function<void()> raise;
    const char* code;
};

class ErrorLogCodes : public ErrorLogTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ErrorLogCodes, CodeDerivedFromTheThrownError) {
    try {
        GetParam().raise();
        FAIL() << "nothing thrown";
    } catch (const std::exception& e) {
        // record receives the exception only as a std::exception reference, so the log has to
        // recover the concrete type itself to build the code.
        ErrorLog::shared().record(e, "export");
    }
    const auto entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].code, QString::fromUtf8(GetParam().code));
    EXPECT_EQ(entries[0].context, "export");
    EXPECT_TRUE(entries[0].date.isValid());
}

// Expected code forms: RendivoError cases use their own short code, an injected fault prefixes its
// point name, the model errors and Error give the domain, a # and the number, std::system_error
// and std::filesystem_error give the error category name such as generic or system and then the
// value, negative values included, and any other std::exception gives std::exception#0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorLogCodes,
    ::testing::Values(CodeCase{"rendivoError", [] { throw RendivoError::writerFailed("camera.mov"); }, "writer"},
                      CodeCase{"screenPermission", [] { throw RendivoError::screenRecordingPermissionDenied(); }, "perm-screen"},
                      CodeCase{"injected", [] { throw FaultInjection::InjectedError(FaultInjection::Point::exportWriter); },
                               "injected-exportWriter"},
                      CodeCase{"fileError", [] { throw FileError(28, "No space left on device"); }, "FileError#28"},
                      CodeCase{"decodingError", [] { throw DecodingError("bad"); }, "DecodingError#4864"},
                      CodeCase{"plainError", [] { throw Error("FFmpeg", -22, "Invalid argument"); }, "FFmpeg#-22"},
                      CodeCase{"systemErrorOfAMissingFile",
                               [] { throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory)); },
                               "generic#2"},
                      CodeCase{"systemErrorWithANegativeValue",
                               [] { throw std::system_error(-5, std::system_category(), "negative"); }, "system#-5"},
                      CodeCase{"filesystemError",
                               [] {
                                   throw std::filesystem::filesystem_error(
                                       "copy", std::make_error_code(std::errc::permission_denied));
                               },
                               "generic#13"},
                      CodeCase{"stdException", [] { throw std::runtime_error("boom"); }, "std::exception#0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorLogTest, KeepsTheFortyNewestInOrder) {
    // Forty-one records overflow the capacity by one, so the log must hold codes 1 to 40.
    for (int i = 0; i < 41; ++i)
        ErrorLog::shared().record(QString::number(i), "c");
    auto entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 40u);
    EXPECT_EQ(entries.front().code, "1") << "the 41st entry removes the first";
    EXPECT_EQ(entries.back().code, "40");

    // After codes 0 to 99, one hundred records in all, only the last forty remain: 100 - 40 = 60,
    // so codes 60 to 99 in order.
    for (int i = 41; i < 100; ++i)
        ErrorLog::shared().record(QString::number(i), "c");
    entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(entries[size_t(i)].code, QString::number(60 + i));
}

TEST_F(ErrorLogTest, ConcurrentRecordersLoseNothingUpToCapacity) {
    // 4 threads × 10 entries: exactly the capacity, so every entry must survive.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                // Each record is followed by a read of entries, so readers and writers contend for
                // the log throughout the race.
                ErrorLog::shared().record(QStringLiteral("t%1-%2").arg(t).arg(i), "race");
                (void)ErrorLog::shared().entries();
            }
        });
    for (auto& thread : threads)
        thread.join();
    const auto entries = ErrorLog::shared().entries();
    ASSERT_EQ(entries.size(), 40u);
    // Each thread's own entries keep their order.
    for (int t = 0; t < 4; ++t) {
        // next counts this thread's codes seen so far, so a gap or swap within one thread fails
        // the match while other threads' entries in between are skipped.
        int next = 0;
        for (const auto& e : entries)
            if (e.code.startsWith(QStringLiteral("t%1-").arg(t))) {
                EXPECT_EQ(e.code, QStringLiteral("t%1-%2").arg(t).arg(next++));
            }
        EXPECT_EQ(next, 10);
    }
}

}  // namespace
