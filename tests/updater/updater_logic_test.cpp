// What the updater decides without its window: the command line, the check replies, the
// settings file, the package names, the archive checks and the installation.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/ziparchive.h"
#include "protocol/replycoding.h"
#include "tests/support/files.h"
#include "tests/support/ziptesting.h"
#include "updater/ScruteFichiers.h"
#include "updater/UnitTrelvoCrypto.h"
#include "updater/installation.h"
#include "updater/packagedownload.h"
#include "updater/proxysettingsfile.h"
#include "updater/updatercheck.h"

// Free space without end, for extractions that are not about it.
constexpr uint64_t kPlenty = UINT64_MAX;

TEST(UpdaterCommandLine, ArgumentsAndTheirProblems) {
    // A question mark in the path stands for a space; the folder is the path without its last
    // part, and the product number is kept both as the given text and as an int.
    const auto command = std::get<UpdaterCommand>(ReadUpdaterCommand({"/opt/Mon?App/Quenby_Ardentis", "41"}));
    EXPECT_EQ(command.ProgramPath, "/opt/Mon App/Quenby_Ardentis");
    EXPECT_EQ(command.ProgramFolder, "/opt/Mon App");
    EXPECT_EQ(command.ProductNumber, "41");
    EXPECT_EQ(command.productNumber, 41);

    // A missing or empty argument ends the updater without a message instead of reporting a
    // problem.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"/opt/q/prog"}, {"", "41"}, {"/opt/q/prog", ""}}) {
        EXPECT_TRUE(std::holds_alternative<EndSilently>(ReadUpdaterCommand(args))) << args.size();
    }
    // Words, spaces, a sign, trailing letters and a ten-digit number are all problems, and each
    // message quotes the argument as given.
    for (const char* number : {"quarante", "4 1", "-41", "41a", "1234567890"}) {
        const auto outcome = ReadUpdaterCommand({"/opt/q/prog", number});
        ASSERT_TRUE(std::holds_alternative<CommandProblem>(outcome)) << number;
        EXPECT_NE(std::get<CommandProblem>(outcome).message.find(number), std::string::npos);
    }
    // A bare name with no folder part is a reported problem, not a silent end.
    const auto noFolder = ReadUpdaterCommand({"prog", "41"});
    ASSERT_TRUE(std::holds_alternative<CommandProblem>(noFolder));
    EXPECT_NE(std::get<CommandProblem>(noFolder).message.find("ne désigne pas de dossier"),
              std::string::npos);
}

TEST(UpdaterCheck, BodiesRepliesAndStartValues) {
    EXPECT_EQ(SelfCheckBody(), "produit=101&version=1.2");
    EXPECT_EQ(ProductCheckBody("41"), "produit=41&version=0.05");
    EXPECT_EQ(PackageAddress("http://h/Liaison/MajLogIcieL/", "v0.7", "41.zip"),
              "http://h/Liaison/MajLogIcieL/v0.7/41.zip");
    // Each field's start value is the product number plus a multiple of key1 times key2: with 17
    // and 42 that product is 714, so field 1 starts at 101 + 2 × 714 = 1529 and field 2 at 101 + 3
    // × 714 = 2243.
    for (const auto& [key1, key2] : {std::pair{0, 0}, {17, 42}, {255, 255}}) {
        ReplyWriter writer(key1, key2);
        const int64_t k = static_cast<int64_t>(key1) * key2;
        writer.WriteText("1.3", 101 + 2 * k);
        writer.WriteText("u1.3", 101 + 3 * k);
        const CheckFields fields = ReadCheckReply(writer.Bytes(), 101);
        EXPECT_EQ(fields.field1, "1.3");
        EXPECT_EQ(fields.field2, "u1.3");
        // Every cut short of the full reply, down to no bytes at all, must throw ShortReply
        // instead of returning partial fields.
        for (size_t cut = 0; cut < writer.Bytes().size(); ++cut)
            EXPECT_THROW(ReadCheckReply(writer.Bytes().substr(0, cut), 101), ShortReply) << cut;
    }
    // A field length of 1, 0 is 255 bytes.
    ReplyWriter writer(1, 1);
    const std::string folder(255, 'v');
    writer.WriteText("", 43);
    writer.WriteText(folder, 44);
    // The test reads the second field's length at offsets 4 and 5, right after the empty first
    // field.
    EXPECT_EQ(writer.Bytes().substr(4, 2), std::string("\x01\x00", 2));
    EXPECT_EQ(ReadCheckReply(writer.Bytes(), 41).field2, folder);

    // The updater's own check reads its field 2 only after a non-empty indicator: keys and an
    // empty indicator are a whole reply that says the updater is current.
    EXPECT_EQ(ReadSelfCheckReply(std::string("\x11\x2a\x00\x00", 4)).field1, "");
    // The same four bytes are short for the product check, which wants field 2 even after an empty
    // first field.
    EXPECT_THROW(ReadCheckReply(std::string("\x11\x2a\x00\x00", 4), 101), ShortReply);
    // A non-empty indicator with nothing after it is short, since field 2 must then follow.
    EXPECT_THROW(ReadSelfCheckReply(std::string("\x11\x2a\x00\x01x", 5)), ShortReply);
}

TEST(UpdaterSettingsFile, LayoutAndRoundTrip) {
    const std::string fresh = ProxySettingsBytes({});
    // Field 0 takes 7 bytes, a three-byte header holding its length 4 and then the four scrambled
    // letters, and the four empty fields take 3 bytes each: 7 + 12 = 19.
    ASSERT_EQ(fresh.size(), 19u);
    EXPECT_EQ(fresh.substr(0, 3), std::string("\0\0\4", 3));
    EXPECT_EQ(fresh.substr(7), std::string(12, '\0'));
    // Unscrambling field 0 with its own start value gives back the word written for a false flag.
    EXPECT_EQ(UnscrambleText(fresh.substr(3, 4), FieldStartValues[0]), "FAUX");

    const ProxyPanelValues values{true, "relais.example", "3128", "Hélène", std::string(255, 'p')};
    const std::string bytes = ProxySettingsBytes(values);
    const ProxySettingsRead read = ReadProxySettingsBytes(bytes);
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(*read.fields[0], "VRAI");
    EXPECT_EQ(*read.fields[1], "relais.example");
    EXPECT_EQ(*read.fields[3], "Hélène");
    EXPECT_EQ(*read.fields[4], std::string(255, 'p'));
    EXPECT_EQ(ScrambleField(std::string(255, 'x'), 7).substr(0, 3), std::string("\0\1\0", 3));
    // The same text scrambles differently in two fields.
    EXPECT_NE(ScrambleField("abc", FieldStartValues[1]), ScrambleField("abc", FieldStartValues[2]));

    // Cut anywhere, the fields before the cut are still read.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const ProxySettingsRead partial = ReadProxySettingsBytes(bytes.substr(0, cut));
        EXPECT_FALSE(partial.complete) << cut;
        // Field 0 ends at byte 7, so it reads as present from a cut of 7 bytes on, and no cut
        // short of the whole file counts as complete.
        EXPECT_EQ(partial.fields[0].has_value(), cut >= 7) << cut;
    }
    // A field claiming more than 255 characters is not believed.
    EXPECT_FALSE(ReadProxySettingsBytes(std::string("\0\1\1", 3) + std::string(300, 'x')).complete);
}

// Texts Windows-1252 can write are stored as they always were, so that every updater reads them;
// others are stored as UTF-8 behind a byte order mark, and files of earlier updaters read the same.
TEST(UpdaterSettingsFile, TextsInAnyScript) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        std::string text;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"marie", "marie"},
        {"Hélène", "H\xe9l\xe8ne"},
        {"œuvre €", "\x9cuvre \x80"},
        {"пароль€", mark + "пароль€"},
        {"東京", mark + "東京"},
        // A Windows-1252 text that would begin as the mark goes as UTF-8 too.
        {"ï»¿x", mark + "ï»¿x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // StoredFieldText chooses how the text is kept, and FieldTextOf must turn what was stored
        // back into the same UTF-8 text.
        EXPECT_EQ(StoredFieldText(c.text), c.stored);
        EXPECT_EQ(FieldTextOf(c.stored), c.text);
        // The round trip through the whole file must keep the text intact in the last field as
        // well.
        const ProxySettingsRead read = ReadProxySettingsBytes(ProxySettingsBytes({true, "h", "1", "u", c.text}));
        ASSERT_TRUE(read.complete);
        EXPECT_EQ(*read.fields[4], c.text);
    }
    // A file of an earlier updater: Windows-1252 fields.
    const std::string earlier = ScrambleField("VRAI", FieldStartValues[0]) +
                                ScrambleField("relais", FieldStartValues[1]) +
                                ScrambleField("3128", FieldStartValues[2]) +
                                ScrambleField("Andr\xe9", FieldStartValues[3]) +
                                ScrambleField("s\x80" "cret", FieldStartValues[4]);
    const ProxySettingsRead read = ReadProxySettingsBytes(earlier);
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(*read.fields[3], "André");
    EXPECT_EQ(*read.fields[4], "s€cret");
    // Writing the same values now gives exactly the earlier bytes, because every one of these
    // texts has a Windows-1252 form.
    EXPECT_EQ(ProxySettingsBytes({true, "relais", "3128", "André", "s€cret"}), earlier);

    // A field holds 255 bytes: a longer UTF-8 text is cut after its last whole character.
    std::string longText;
    // 200 letters of two bytes are 400 bytes; after the three-byte mark only 252 fit in 255, which
    // is 126 whole letters, so the cut falls between characters.
    for (int i = 0; i < 200; ++i) longText += "я";  // two bytes each
    const std::string stored = StoredFieldText(longText);
    EXPECT_EQ(stored.size(), 3u + 252u);
    EXPECT_EQ(FieldTextOf(stored), longText.substr(0, 252));
    EXPECT_TRUE(ReadProxySettingsBytes(ProxySettingsBytes({true, "h", "1", "u", longText})).complete);
}

TEST(UpdaterSettingsFile, TheFileIsTheOwnersOnly) {
    TemporaryFolder folder;
    const fs::path file = folder.path / ProxySettingsFileName;
    // Longer old content and mode 0644 beforehand show that the write replaces the file outright:
    // no old bytes trail the new ones, and the mode ends as 0600.
    Write(file, "ancien contenu plus long que le nouveau fichier");
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(WriteProxySettingsFile(file, {false, "h", "1", "u", "secret"}));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(*ReadProxySettingsFile(file), ProxySettingsBytes({false, "h", "1", "u", "secret"}));
    // Writing into a missing folder fails instead of creating it, and reading a missing file gives
    // no value.
    EXPECT_FALSE(WriteProxySettingsFile(folder.path / "absent" / ProxySettingsFileName, {}));
    EXPECT_FALSE(ReadProxySettingsFile(folder.path / "absent.prm"));
}

TEST(UpdaterDownload, AnnouncedLengths) {
    EXPECT_EQ(ContentLengthOf({"Content-Type: application/zip", "Content-Length: 5120"}), 5120u);
    EXPECT_EQ(ContentLengthOf({"CONTENT-LENGTH: 5120"}), 5120u);
    EXPECT_EQ(ContentLengthOf({"CONTENT-LENGTH:5120"}), 5120u);  // the number the server sent
    // The header name matches in any case, and spaces around the number are ignored.
    EXPECT_EQ(ContentLengthOf({"content-length:   77  "}), 77u);
    // When the header is repeated, the last value wins.
    EXPECT_EQ(ContentLengthOf({"Content-Length: 10", "Content-Length: 20"}), 20u);
    EXPECT_EQ(ContentLengthOf({"Content-Type: text/html"}), std::nullopt);
    EXPECT_EQ(ContentLengthOf({"Content-Length: douze"}), std::nullopt);
    // A negative length is refused like a word instead of being read as a large unsigned number.
    EXPECT_EQ(ContentLengthOf({"Content-Length: -5"}), std::nullopt);
}

TEST(UpdaterArchives, EntryNamesThatStayInsideTheFolder) {
    const std::pair<const char*, const char*> safe[] = {
        {"PROGRAM/Quenby_Ardentis", "PROGRAM/Quenby_Ardentis"},
        {"PROGRAM\\data\\x.txt", "PROGRAM/data/x.txt"},
        {"./a//b/", "a/b"},
        {"readme.txt", "readme.txt"},
        {"a/.../b", "a/.../b"},
    };
    // Backslashes count as separators, and "." parts, empty parts and a trailing slash are
    // dropped, while a part of three dots stays an ordinary name.
    for (const auto& [name, path] : safe) {
        ASSERT_TRUE(SafeEntryPath(name)) << name;
        EXPECT_EQ(SafeEntryPath(name)->generic_string(), path) << name;
    }
    // Refused: the empty name, names starting with a slash or a backslash, any ".." part, drive
    // letters with or without a slash, and a name that reduces to nothing.
    for (const char* name :
         {"", "/etc/passwd", "\\x", "../x", "a/../../x", "a\\..\\x", "C:/x", "c:x", "./", "a/.."})
        EXPECT_FALSE(SafeEntryPath(name)) << name;
}

TEST(UpdaterArchives, UnsafeOrDamagedArchivesAreRefusedBeforeAnythingIsWritten) {
    TemporaryFolder folder;
    const fs::path target = folder.path / "41";
    const ZipEntry good{"PROGRAM/a.txt", "bonjour", 0100644};
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
    };
    // Each archive holds a good entry first, so a refusal that comes before anything exists shows
    // that every entry is checked before the first write.
    const Case cases[] = {
        {"absolute", {good, {"/tmp/quenby-evil.txt", "x"}}},
        {"dot dot", {good, {"PROGRAM/../../evil.txt", "x"}}},
        {"drive letter", {good, {"C:/evil.txt", "x"}}},
        {"symbolic link", {good, {"PROGRAM/lien", "/etc/passwd", 0120777}}},
        // Names that clash: a file and a folder of one name, one name twice once "\\" is read.
        {"file then folder", {good, {"PROGRAM/a.txt/", ""}}},
        {"file where a folder is needed", {good, {"PROGRAM/a.txt/b", "x"}}},
        {"one name twice", {good, {"PROGRAM\\a.txt", "autre"}}},
    };
    for (const Case& c : cases) {
        const fs::path archive = folder.path / (std::string(c.what) + ".zip");
        MakeZip(archive, c.entries);
        try {
            ExtractPackage(archive, target, kPlenty);
            ADD_FAILURE() << c.what << ": extracted";
        } catch (const ExtractionError& e) {
            EXPECT_EQ(e.Problem(), PackageProblem::Unsafe) << c.what;
        }
        EXPECT_FALSE(fs::exists(target)) << c.what;
        EXPECT_TRUE(fs::exists(archive)) << c.what;  // kept after a failure
    }
    EXPECT_FALSE(fs::exists("/tmp/quenby-evil.txt"));
    EXPECT_FALSE(fs::exists(folder.path / "evil.txt"));

    // Damaged: a byte changed in stored data, a cut file, an error page, nothing at all.
    const fs::path damaged = folder.path / "damaged.zip";
    MakeZip(damaged, {good, {"PROGRAM/b.txt", "donnees assez longues pour les retrouver", 0100644, true}});
    std::string bytes = ReadBytes(damaged);
    // Flipping one bit of a byte inside the entry's data keeps the archive's layout readable, so
    // only a check of the content can catch the change.
    bytes[bytes.find("donnees") + 3] ^= 0x20;
    Write(damaged, bytes);
    const fs::path cut = folder.path / "cut.zip";
    MakeZip(cut, {good, {"PROGRAM/c.txt", std::string(5000, 'c')}});
    // Keeping only the first half drops the end of the archive, where a zip file keeps its central
    // directory.
    Write(cut, ReadBytes(cut).substr(0, ReadBytes(cut).size() / 2));
    const fs::path page = folder.path / "page.zip";
    Write(page, "<html><body>404 Not Found</body></html>");
    for (const fs::path& archive : {damaged, cut, page, folder.path / "absent.zip"}) {
        EXPECT_THROW(ExtractPackage(archive, target, kPlenty), ExtractionError) << archive;
        EXPECT_FALSE(fs::exists(target / "PROGRAM" / "a.txt")) << archive;
    }
}

TEST(UpdaterArchives, ExtractionKeepsPathsAndPermissions) {
    TemporaryFolder folder;
    const fs::path archive = folder.path / "41.zip";
    MakeZip(archive, {{"PROGRAM/", "", 040755},
                      {"PROGRAM/Quenby_Ardentis", "#!/bin/sh\n", 0100755},
                      {"PROGRAM/data/x.txt", "x", 0100640},
                      {"readme.txt", "lisez-moi", 0100644}});
    // The old readme already in the target shows that extraction writes over files that are there.
    Write(folder.path / "41" / "readme.txt", "ancien");
    ExtractPackage(archive, folder.path / "41", kPlenty);
    // A successful extraction deletes the archive, whereas every failure above kept it.
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(ReadBytes(folder.path / "41" / "readme.txt"), "lisez-moi");  // overwritten
    EXPECT_EQ(fs::status(folder.path / "41" / "PROGRAM" / "Quenby_Ardentis").permissions(),
              static_cast<fs::perms>(0755));
    EXPECT_EQ(fs::status(folder.path / "41" / "PROGRAM" / "data" / "x.txt").permissions(),
              static_cast<fs::perms>(0640));

    // A link already in the extraction folder does not lead an entry outside it.
    TemporaryFolder outside;
    fs::remove_all(folder.path / "41" / "PROGRAM");
    // PROGRAM becomes a link to a folder outside the target; an entry under it must be refused,
    // not written through the link.
    fs::create_directory_symlink(outside.path, folder.path / "41" / "PROGRAM");
    MakeZip(archive, {{"PROGRAM/x.txt", "x"}});
    EXPECT_THROW(ExtractPackage(archive, folder.path / "41", kPlenty), ExtractionError);
    EXPECT_FALSE(fs::exists(outside.path / "x.txt"));

    // An archive that unpacks to more than allowed, or to more than the free space holds twice
    // (extracted, then installed): refused before anything is written, whatever it downloads to.
    MakeZip(archive, {{"PROGRAM/big.bin", std::string(3000, 'z')}});
    // The limit counts unpacked bytes: the 3000-byte entry is over the 2000 allowed, although its
    // archive is small.
    EXPECT_THROW(ExtractArchive(archive, folder.path / "big", 2000), ArchiveRefused);
    const struct {
        uint64_t free;
        bool fits;
    } rooms[] = {{5999, false}, {6000, true}};
    for (const auto& room : rooms) {
        MakeZip(archive, {{"PROGRAM/big.bin", std::string(3000, 'z')}});
        // The archive itself stays under 200 bytes, so the refusal depends on the unpacked size
        // and not on the size of the download.
        ASSERT_LT(fs::file_size(archive), 200u);
        if (room.fits) {
            EXPECT_NO_THROW(ExtractPackage(archive, folder.path / "room", room.free));
            continue;
        }
        try {
            ExtractPackage(archive, folder.path / "room", room.free);
            ADD_FAILURE() << "extracted into " << room.free << " free bytes";
        } catch (const ExtractionError& e) {
            EXPECT_EQ(e.Problem(), PackageProblem::NoRoom);
        }
        EXPECT_FALSE(fs::exists(folder.path / "room"));
    }
}

TEST(UpdaterInstallation, FilesBeforeFoldersAndEachFolderBeforeItsContent) {
    TemporaryFolder folder;
    Write(folder.path / "b.txt", "b");
    Write(folder.path / "a.txt", "a");
    Write(folder.path / "sous" / "c.txt", "c");
    Write(folder.path / "sous" / "profond" / "d.txt", "d");
    Write(folder.path / "autre" / "e.txt", "e");
    std::vector<std::string> seen;
    FolderWalk walk;
    const std::string root = folder.path.string();
    walk.FileAction = [&](const std::string& path) { seen.push_back("F " + path.substr(root.size())); };
    walk.FolderAction = [&](const std::string& path) { seen.push_back("D " + path.substr(root.size())); };
    walk.WalkFolder(root + "/", "*.*", true);
    // Within a folder, files come first in name order, then each subfolder in name order, each
    // announced before its own content.
    EXPECT_EQ(seen, (std::vector<std::string>{"F /a.txt", "F /b.txt", "D /autre", "F /autre/e.txt", "D /sous",
                                              "F /sous/c.txt", "D /sous/profond", "F /sous/profond/d.txt"}));
}

TEST(UpdaterInstallation, ThePackagesProgramFolderGoesOverTheProduct) {
    TemporaryFolder folder;
    const fs::path app = folder.path / "App";
    Write(app / "Quenby_Ardentis", "ancien");
    Write(app / "garde.txt", "pas dans le paquet");
    MakeZip(app / "41.zip", {{"PROGRAM/Quenby_Ardentis", "#!/bin/sh\necho nouveau\n", 0100755},
                             {"PROGRAM/data/x.txt", "x"},
                             {"readme.txt", "lisez-moi"}});
    ExtractPackage(app / "41.zip", app / "41", kPlenty);
    // The installer copies the extracted PROGRAM folder into the application folder, so its
    // entries land directly in App.
    Installer installer(app / "41" / "PROGRAM", app);
    installer.InstallAll();
    EXPECT_EQ(ReadBytes(app / "Quenby_Ardentis"), "#!/bin/sh\necho nouveau\n");
    // The installed program keeps the executable mode it had in the archive.
    EXPECT_EQ(fs::status(app / "Quenby_Ardentis").permissions(), static_cast<fs::perms>(0755));
    EXPECT_EQ(ReadBytes(app / "data" / "x.txt"), "x");
    // Entries outside PROGRAM are not installed, and files of the application that the package
    // lacks are kept.
    EXPECT_FALSE(fs::exists(app / "readme.txt"));
    EXPECT_EQ(ReadBytes(app / "garde.txt"), "pas dans le paquet");
    EXPECT_TRUE(fs::exists(app / "41" / "readme.txt"));  // the extraction folder stays
    // No temporary file is left beside the installed ones.
    for (const auto& entry : fs::recursive_directory_iterator(app))
        EXPECT_EQ(entry.path().filename().string().find(".maj"), std::string::npos) << entry.path();

    // Without a PROGRAM folder nothing is copied, and nothing fails.
    Installer empty(app / "absent" / "PROGRAM", app);
    EXPECT_NO_THROW(empty.InstallAll());
}

TEST(UpdaterInstallation, EveryTargetIsCheckedBeforeTheFirstFileIsReplaced) {
    TemporaryFolder folder;
    Write(folder.path / "source" / "Quenby_Ardentis", "nouveau");
    Write(folder.path / "source" / "aide", "nouvelle aide");
    Write(folder.path / "source" / "data" / "x.txt", "x");
    const fs::path app = folder.path / "App";
    struct Case {
        const char* what;
        fs::path inTheWay;
    };
    const Case cases[] = {
        {"a folder where the package has a file", app / "aide"},
        {"a file where the package has a folder", app / "data"},
    };
    // Each case starts again from an application folder holding the old program and one name taken
    // by the wrong kind of entry.
    for (const Case& c : cases) {
        fs::remove_all(app);
        Write(app / "Quenby_Ardentis", "ancien");
        if (c.inTheWay.filename() == "aide") {
            Write(c.inTheWay / "page.html", "un dossier");
        } else {
            Write(c.inTheWay, "un fichier");
        }
        Installer installer(folder.path / "source", app);
        try {
            installer.InstallAll();
            ADD_FAILURE() << c.what << ": installed";
        } catch (const InstallError& e) {
            // The error names the entry that blocked the installation, and the old program staying
            // as it was shows the check came before any replacement.
            EXPECT_EQ(e.Target().filename(), c.inTheWay.filename()) << c.what;
        }
        EXPECT_EQ(ReadBytes(app / "Quenby_Ardentis"), "ancien") << c.what;  // nothing replaced
    }
}

TEST(UpdaterInstallation, AFileThatCannotBeReplacedIsRetriedThenReported) {
    TemporaryFolder folder;
    Write(folder.path / "source" / "prog", "nouveau");
    Write(folder.path / "cible" / "prog", "occupé");
    Installer installer(folder.path / "source", folder.path / "cible");
    // Replace is swapped for one that always fails and Wait for one that only counts, so the
    // retries run without real delays.
    installer.Replace = [](const fs::path&, const fs::path&) { return false; };
    int waits = 0;
    installer.Wait = [&](std::chrono::milliseconds delay) {
        EXPECT_EQ(delay, std::chrono::milliseconds(500));
        ++waits;
    };
    try {
        installer.InstallAll();
        FAIL() << "installed";
    } catch (const InstallError& e) {
        EXPECT_EQ(e.Target(), folder.path / "cible" / "prog");
    }
    // The four waits of 500 ms fall between the tries, 2 seconds in all; after the last failed try
    // the error is thrown without waiting.
    EXPECT_EQ(waits, 4);  // five tries
    // After every try has failed, the target still holds its old content.
    EXPECT_EQ(ReadBytes(folder.path / "cible" / "prog"), "occupé");
}
