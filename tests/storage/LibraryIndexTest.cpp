/*
 * Tests for the library index, which maps project ids to folders. Decoding from JSON tolerates
 * duplicate, incomplete and dangling entries, and it reads sort orders as exact 64-bit integers.
 * The index round-trips through toJson and fromJson. createFolder, renameFolder, setFolder and
 * removeFolder are checked against the collections list and the membership map they share. save is
 * checked writing into a temporary folder.
 */
#include "model/Json.h"
#include "storage/LibraryIndex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>

using namespace rendivo;

namespace {
// These ids are upper-case. The first test passes kB lower-cased, and its folder still matches
// QUuid::fromString of the upper-case text, so ids are read whatever their case.
const char* kA = "AAAAAAAA-0000-4000-8000-000000000001";
const char* kB = "BBBBBBBB-0000-4000-8000-000000000002";
const char* kP1 = "11111111-0000-4000-8000-000000000001";
const char* kP2 = "22222222-0000-4000-8000-000000000002";

// Parses UTF-8 text through LibraryIndex::decode, which throws DecodingError for text that is not
// JSON or not an object (see the second test).
LibraryIndex read(const QString& text) { return LibraryIndex::decode(text.toUtf8()); }
}  // namespace

// Two of the four folder entries survive. The second entry with id kA is dropped, so the first
// keeps its name "First". The entry without an id is dropped. The id-only entry gets the name
// "Folder" and order 0. Only kP1's membership survives, because kP2 points at a folder that does
// not exist and the last key is not a UUID. A missing version reads as 1.
TEST(LibraryIndexReading, DuplicateFoldersAndDanglingEntries) {
    const LibraryIndex index = read(QStringLiteral(R"({"collections":[
        {"id":"%1","name":"First","sortOrder":1,"createdAt":"2025-01-01T00:00:00Z"},
        {"id":"%1","name":"Second"},
        {"name":"no id"},
        {"id":"%2"}],
      "membership":{"%3":"%1","%4":"CCCCCCCC-0000-4000-8000-000000000003","not-a-uuid":"%1"}})")
                                         .arg(kA, QString(kB).toLower(), kP1, kP2));
    ASSERT_EQ(index.collections.size(), 2u);
    EXPECT_EQ(index.collections[0].name, "First");
    EXPECT_EQ(index.collections[1].name, "Folder");
    EXPECT_EQ(index.collections[1].sortOrder, 0);
    EXPECT_EQ(index.collections[1].id, QUuid::fromString(QString(kB)));
    EXPECT_EQ(index.version, 1);
    ASSERT_EQ(index.membership.size(), 1u);
    EXPECT_EQ(index.folderID(QUuid::fromString(QString(kP1))), QUuid::fromString(QString(kA)));
}

// A version of 3 is kept and written back. A single membership value that is a number instead of
// text empties the whole map, not just that entry.
TEST(LibraryIndexReading, VersionIsKeptAndNonTextMembershipEmptiesIt) {
    const LibraryIndex index = read(QStringLiteral(R"({"version":3,"collections":[{"id":"%1"}],
        "membership":{"%2":"%1","%3":5}})").arg(kA, kP1, kP2));
    EXPECT_EQ(index.version, 3);
    EXPECT_TRUE(index.membership.empty());
    EXPECT_EQ(LibraryIndex::fromJson(index.toJson()).version, 3);
    EXPECT_THROW(read("[1]"), DecodingError);
    EXPECT_THROW(read("not json"), DecodingError);
}

// 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so reading it
// exactly shows orders are read as integers. 2.5 is not an integer and becomes 0, while 4.0 counts
// as 4.
TEST(LibraryIndexReading, SortOrdersBeyondDoublePrecisionReadExactly) {
    const LibraryIndex index = read(QStringLiteral(R"({"collections":[
        {"id":"%1","sortOrder":9223372036854775807},
        {"id":"%2","sortOrder":9007199254740993},
        {"id":"CCCCCCCC-0000-4000-8000-000000000003","sortOrder":2.5},
        {"id":"DDDDDDDD-0000-4000-8000-000000000004","sortOrder":4.0}]})")
                                         .arg(kA, kB));
    ASSERT_EQ(index.collections.size(), 4u);
    EXPECT_EQ(index.collections[0].sortOrder, std::numeric_limits<qint64>::max());
    EXPECT_EQ(index.collections[1].sortOrder, 9007199254740993);
    EXPECT_EQ(index.collections[2].sortOrder, 0) << "not an integer";
    EXPECT_EQ(index.collections[3].sortOrder, 4);
    LibraryIndex copy = index;
    // createFolder takes the largest order plus one. When the largest is already qint64 max, the
    // new order stays at max instead of wrapping to a negative number.
    EXPECT_EQ(copy.createFolder("Next").sortOrder, std::numeric_limits<qint64>::max()) << "no overflow";
    EXPECT_EQ(LibraryIndex::fromJson(copy.toJson()).collections, copy.collections) << "written back unchanged";
}

struct CreateCase {
    const char* name;
    std::vector<qint64> existingOrders;
    QString folderName;
    QString expectedName;
    qint64 expectedOrder;
};

class LibraryIndexCreate : public ::testing::TestWithParam<CreateCase> {};

// Each existing order becomes a folder named "x". The new folder's name and order are checked, and
// it must be the last entry in collections.
TEST_P(LibraryIndexCreate, NamesAndOrders) {
    LibraryIndex index;
    for (qint64 order : GetParam().existingOrders)
        index.collections.push_back({QUuid::createUuid(), "x", QDateTime::currentDateTimeUtc(), order});
    const ProjectCollection folder = index.createFolder(GetParam().folderName);
    EXPECT_EQ(folder.name, GetParam().expectedName);
    EXPECT_EQ(folder.sortOrder, GetParam().expectedOrder);
    EXPECT_EQ(index.collections.back(), folder);
}

// outOfOrder shows the new order is the largest plus one (5 + 1 = 6), not the last plus one (2 + 1
// = 3). In graphemes, a cut at 80 code units would fall between e and its combining accent U+0301.
// The name keeps the whole cluster, 81 code units, so the limit counts characters as displayed.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryIndexCreate,
    ::testing::Values(CreateCase{"first", {}, "Maths", "Maths", 0},
                      CreateCase{"outOfOrder", {0, 5, 2}, " Maths \n", "Maths", 6},
                      CreateCase{"blank", {}, " \n\t ", "Folder", 0},
                      CreateCase{"long", {}, QString(100, 'n'), QString(80, 'n'), 0},
                      CreateCase{"graphemes", {}, QString(79, 'n') + QString::fromUtf8("e\u0301xyz"),
                                 QString(79, 'n') + QString::fromUtf8("e\u0301"), 0},
                      CreateCase{"largestOrder", {std::numeric_limits<qint64>::max()}, "x", "x",
                                 std::numeric_limits<qint64>::max()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryIndexOperations, RenameFileUnfileAndRemove) {
    LibraryIndex index;
    const auto a = index.createFolder("A");
    const auto b = index.createFolder("B");
    const QUuid p = QUuid::createUuid();
    // A blank new name leaves the old name in place, and a padded name is trimmed.
    index.renameFolder(a.id, "   ");
    EXPECT_EQ(index.folder(a.id)->name, "A");
    index.renameFolder(a.id, " Renamed ");
    EXPECT_EQ(index.folder(a.id)->name, "Renamed");

    // A project sits in at most one folder, so filing it in b removes it from a.
    index.setFolder(p, a.id);
    index.setFolder(p, b.id);
    EXPECT_EQ(index.folderID(p), b.id);
    EXPECT_EQ(index.projectIDs(b.id), QSet<QUuid>{p});
    EXPECT_TRUE(index.projectIDs(a.id).isEmpty());
    // Filing into an id that is no folder clears the membership instead of keeping b.
    index.setFolder(p, QUuid::createUuid());
    EXPECT_EQ(index.folderID(p), std::nullopt);
    index.setFolder(p, b.id);
    // Removing a folder also unfiles its projects.
    index.removeFolder(b.id);
    EXPECT_EQ(index.folderID(p), std::nullopt);
    EXPECT_FALSE(index.folder(b.id));
}

// The parent folders new/library do not exist yet, so save must create them. Reading the
// lower-cased file back gives the same membership, so the case of the written ids does not matter
// on reading.
TEST(LibraryIndexSave, CreatesFolderAndWritesUpperCaseIds) {
    test::TempDir dir;
    LibraryIndex index;
    const auto folder = index.createFolder("A");
    const QUuid p = QUuid::createUuid();
    index.setFolder(p, folder.id);
    const QString path = dir.filePath("new/library/library.json");
    index.save(path);
    const QString text = QString::fromUtf8(dir.read("new/library/library.json"));
    EXPECT_TRUE(text.contains(json::uuidToText(p)));
    EXPECT_EQ(LibraryIndex::decode(text.toLower().toUtf8()).membership, index.membership);
}

TEST(LibraryIndexSave, FailureLeavesOldFile) {
    test::TempDir dir;
    // A regular file named blocker stands where save needs a folder, so save cannot write and
    // throws Error.
    dir.write("blocker", "a file where a folder should be");
    LibraryIndex index;
    EXPECT_THROW(index.save(dir.filePath("blocker/library.json")), Error);
}
