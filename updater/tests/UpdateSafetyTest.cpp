/*
 * Checks that the updater refuses release lists whose signature, hash or file names cannot be
 * trusted, and that name-to-path mapping keeps targets inside the program folder. Each case builds
 * a fresh UpdateArea, publishes through it, runs the worker once on a RecordingHost, then compares
 * the program folder, the system temporary folder and the posted result with an untouched install.
 * The second test calls UpdateTargetPath directly on a temporary folder that holds a real
 * subfolder and a link to /etc.
 */
#include "updater/UpdateTargetPath.h"
#include "updater/Updater.h"
#include "updater/tests/UpdateArea.h"

namespace {

// Client 9.0 and filter 2.0 lie above the local 1.0 and 1.0 that each case writes, so every
// accepted list is an update the worker acts on.
constexpr const char* kNewer = "[im]\nversion=9.0\nfilter=2.0\n";

std::string ListOf(const std::string& name, const std::string& content) {
    // The [files] section lists one entry as index 0, so further entries can be appended from
    // index 1.
    return std::string(kNewer) + "[files]\n" + Listed(0, name, content);
}

// Each case publishes something that must not change the program folder.
TEST(UpdateSafety, NothingUnverifiedIsPutInPlace) {
    struct Case {
        const char* what;
        std::function<void(UpdateArea&)> publish;
        // True when the version file itself passes and is saved as kUpdateFile, so the refusal
        // falls on the release and counts as a failed update.
        bool versionFileAccepted;
    };
    // A name under the system temporary folder that a climbing, absolute or linked entry would
    // reach; its absence is checked after every case.
    const std::string outside = "lumora-updater-outside.dat";
    const std::vector<Case> cases = {
        {"unsigned version file", [](UpdateArea& a) { a.PublishRaw(ListOf("a.dat", "new")); },
         false},
        {"signed with another key",
         [](UpdateArea& a) {
             // A second key pair gives a well-formed signature that does not match the public key
             // the area wrote to the program folder.
             UpdatePublicKey otherPublic;
             UpdateSecretKey otherSecret;
             GenerateUpdateKeyPair(otherPublic, otherSecret);
             a.PublishRaw(SignVersionText(ListOf("a.dat", "new"), otherSecret));
         },
         false},
        {"version file changed after signing",
         [](UpdateArea& a) {
             std::string text = SignVersionText(ListOf("a.dat", "new"), a.secretKey);
             // Editing after signing, 9.0 becomes 9.1, so the published body differs from what the
             // signature covers.
             text.replace(text.find("9.0"), 3, "9.1");
             a.PublishRaw(text);
         },
         false},
        {"section added after the signature",
         [](UpdateArea& a) {
             // The appended [run] section lies outside the signed text, so accepting it would let
             // an unsigned module run.
             a.PublishRaw(SignVersionText(ListOf("a.dat", "new"), a.secretKey) +
                          "[run]\nmodule=a.dat\n");
         },
         false},
        {"no trusted key in the program folder",
         [](UpdateArea& a) {
             // Without the public key file nothing can verify the signature, though the published
             // file is correctly signed.
             fs::remove(a.folder + kUpdateKeyFile);
             a.Publish(ListOf("a.dat", "new"));
         },
         false},
        {"download differs from its hash",
         [](UpdateArea& a) {
             a.Serve("a.dat", "tampered");
             a.Publish(ListOf("a.dat", "new"));
         },
         true},
        {"name climbs out with ..",
         [&](UpdateArea& a) {
             a.Serve("a.dat", "new");
             // Entry 0 is valid, but a.dat must still read "old" afterwards, so one bad name
             // refuses the whole release.
             a.Publish(ListOf("a.dat", "new") + Listed(1, "../../" + outside, "new"));
         },
         true},
        {"absolute name",
         [&](UpdateArea& a) {
             a.Publish(ListOf(fs::temp_directory_path().string() + "/" + outside, "new"));
         },
         true},
        {"name through a link out of the folder",
         [](UpdateArea& a) {
             // The name looks relative, but out is a link to the system temporary folder, so
             // out/a.dat resolves outside.
             fs::create_directory_symlink(fs::temp_directory_path(), a.folder + "out");
             a.Publish(ListOf("out/a.dat", "new"));
         },
         true},
        {"list without a hash",
         [](UpdateArea& a) {
             a.Serve("a.dat", "new");
             // file0 has no hash0 line, leaving the download nothing to be checked against.
             a.Publish(std::string(kNewer) + "[files]\nfile0=a.dat\n");
         },
         true},
    };
    // A new UpdateArea per case brings its own server, key pair and folders, so one case's
    // leftovers cannot sway the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateArea area;
        area.SetLocal("a.dat", "old");
        area.SetLocal(kLocalVersionFile, "[im]\nversion=1.0\nfilter=1.0\n");
        c.publish(area);
        RecordingHost host;
        Updater updater(area.Context(), host);
        updater.LoadLocalVersions();

        updater.UpdateWorker();

        EXPECT_EQ(area.Local("a.dat"), "old");
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / outside));
        EXPECT_EQ(area.TempFiles(), 0);
        EXPECT_EQ(fs::exists(area.folder + kUpdateFile), c.versionFileAccepted);
        // Whatever was refused, the last post is UM_UPDATE_FINISHED and the client is started.
        EXPECT_EQ(host.posted.back(), UM_UPDATE_FINISHED);
        // A refused version file is no update; a refused release is a failed one.
        EXPECT_EQ(host.lastParam, c.versionFileAccepted ? kUpdateFailed : kUpdateDone);
        EXPECT_TRUE(area.ClientStarted());
    }
}

TEST(UpdateSafety, TargetsStayInsideTheProgramFolder) {
    TempFolder root;
    const std::string folder = root.Path();
    fs::create_directory(root.Path() + "face");
    // A link named etc to /etc makes etc/passwd a relative name that resolves outside the folder.
    fs::create_directory_symlink("/etc", root.Path() + "etc");
    // Backslashes become "/" in the target, and nested folders that do not exist yet are accepted.
    const std::vector<std::pair<std::string, std::string>> accepted = {
        {"a.dll", folder + "a.dll"},
        {"face\\lumora_talk.urf", folder + "face/lumora_talk.urf"},
        {"Sounds/new/msg.wav", folder + "Sounds/new/msg.wav"},
    };
    for (const auto& [name, target] : accepted)
        EXPECT_EQ(UpdateTargetPath(folder, name), target);
    // Refused with nullopt: the empty name, climbing with either separator, absolute names with
    // either separator, a name ending in a separator, and names through the link.
    for (const char* name : {"", "../a", "face/../../a", "..\\a", "/etc/passwd", "\\a", "face/",
                             "etc/passwd", "etc/new/x"}) {
        EXPECT_EQ(UpdateTargetPath(folder, name), std::nullopt) << name;
    }
}

}  // namespace
