#pragma once
// The updater's work: compare the installed versions with the signed version file of the
// web server, download the listed files, check each against the hash the signed file
// gives, put them in place, run a module or start the client.
#include <functional>
#include <string>

#include "updater/IPackageManager.h"
#include "updater/IUpdaterHost.h"
#include "updater/UpdateState.h"
#include "updater/UpdaterContext.h"

class CUpdaterHttpClient;

class Updater {
public:
    // packages: the desktop's package manager, which updates an installed program; null
    // where there is none.
    Updater(UpdaterContext context, IUpdaterHost& host, IPackageManager* packages = nullptr);

    // Reads version.ini once: a missing file or key gives 1000.0 and 0.0.
    void LoadLocalVersions();
    // Fetches the version file within the check's limit; when its signature holds it
    // becomes update.ini and its versions may set the flags. True when either flag is set.
    bool CheckForUpdate();
    // Appends the listed files of the flagged lists; false when none was appended, or when
    // a name has no safe target or no hash (then nothing of this run is kept).
    bool CollectUpdateFiles();
    // Downloads every entry over one connection into a new temporary file of the program
    // folder and checks its hash; stops at the first failure.
    bool DownloadUpdateFiles();
    // Moves every download onto its target, ending running copies of a program first.
    bool ReplaceUpdateFiles();
    bool KillProcessByPathName(const std::string& path);
    // Starts the client with the updater's own arguments; a missing client is reported in
    // an error box, then the process ends.
    bool StartClient();

    // The check before the message loop: true when the prompt chose to update (the caller
    // starts UpdateWorker); otherwise the client is started and the process ends. With a
    // read-only program folder a newer client is offered through the package manager.
    bool FirstCheck(const std::function<int()>& prompt);
    // The worker thread's run; ends the process.
    void UpdateWorker();
    // Whether a copy of the program folder's client runs.
    bool ClientRunning() const;

    const LocalVersions& Local() const { return local_; }
    const UpdateState& State() const { return state_; }

private:
    std::string FilePath(const char* name) const { return context_.programFolder + name; }
    std::string DataPath(const char* name) const { return context_.dataFolder + name; }
    bool ConnectWeb(CUpdaterHttpClient& http) const;
    bool DownloadTo(CUpdaterHttpClient& http, const std::string& urlPath,
                    const std::string& file) const;
    bool FetchVersionFile();
    void ReadServerVersions();
    bool CollectList(const char* section);
    bool DownloadEntry(CUpdaterHttpClient& http, UpdateEntry& entry);
    bool ReplaceEntry(const UpdateEntry& entry);
    bool RunVerifiedModule();
    void WriteFilterVersion();
    void UpdateThroughPackageManager();
    void OfferRestart();
    void Launch();

    UpdaterContext context_;
    IUpdaterHost& host_;
    IPackageManager* packages_;
    LocalVersions local_;
    UpdateState state_;
};
