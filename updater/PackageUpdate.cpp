/*
 * Updates the installed package through three transactions in order: refreshing the sources,
 * resolving kPackageName, and updating to the first newer version found. Each is waited on with
 * the silence limit while its progress goes to the host. The first one that does not succeed stops
 * the run and becomes a message that ends with the terminal command.
 */
#include "updater/PackageUpdate.h"

#include <memory>

namespace {

std::string StatusText(PackageStatus status) {
    switch (status) {
        case PackageStatus::kWaiting:
            return "正在等待系统的软件包管理器……";
        case PackageStatus::kAuthorising:
            return "正在等待授权……";
        case PackageStatus::kRefreshing:
            return "正在更新软件源……";
        case PackageStatus::kDownloading:
            return "正在下载新版本……";
        case PackageStatus::kInstalling:
            return "正在安装新版本……";
        case PackageStatus::kWorking:
            break;
    }
    return "正在更新……";
}

// "name;version;arch;data" → name.
std::string IdName(const std::string& id) {
    // An id without ';' is returned whole.
    return id.substr(0, id.find(';'));
}

std::string WithCommand(const std::string& text) {
    return text + "\n\n也可以在终端中运行以下命令安装新版本：\n" + kPackageCommand;
}

}  // namespace

PackageUpdate::PackageUpdate(IPackageManager* manager, IUpdaterHost& host, int silenceLimitMs)
    : manager_(manager), host_(host), silenceLimitMs_(silenceLimitMs) {}

template <typename Start>
PackageTransactionResult PackageUpdate::Transaction(Start start) {
    IUpdaterHost& host = host_;
    // The manager and Wait each hold the shared wait object, so it outlives whichever side stops
    // first.
    auto wait =
        std::make_shared<PackageTransactionWait>([&host](PackageStatus status, int percent) {
            host.ShowProgress(percent, StatusText(status));
        });
    start(wait);
    return wait->Wait(silenceLimitMs_);
}

PackageUpdateResult PackageUpdate::Failure(const PackageTransactionResult& result) const {
    switch (result.end) {
        case PackageEnd::kNoService:
            return {false, WithCommand("没有找到系统的软件包管理服务，无法自动更新。")};
        case PackageEnd::kNoAnswer:
            return {false, WithCommand("系统的软件包管理服务没有回应，请稍后再试。")};
        case PackageEnd::kFailed:
        case PackageEnd::kSuccess:
            break;
    }
    // A detail such as 已取消 gives 更新没有完成：, a new line and 已取消; an empty detail leaves just 更新没有完成.
    const std::string reason = result.detail.empty() ? "" : "：\n" + result.detail;
    return {false, WithCommand("更新没有完成" + reason)};
}

PackageUpdateResult PackageUpdate::Run() {
    if (manager_ == nullptr)
        return Failure({PackageEnd::kNoService, {}, {}});
    // The bar shows activity at once, before the manager reports anything.
    host_.ShowProgress(-1, StatusText(PackageStatus::kRefreshing));
    PackageTransactionResult step =
        Transaction([this](auto events) { manager_->RefreshCache(std::move(events)); });
    if (step.end != PackageEnd::kSuccess)
        return Failure(step);
    step = Transaction([this](auto events) { manager_->Resolve(kPackageName, std::move(events)); });
    if (step.end != PackageEnd::kSuccess)
        return Failure(step);
    // Only versions whose name, the part before the first ';', is exactly kPackageName stay.
    std::erase_if(step.available, [](const std::string& id) { return IdName(id) != kPackageName; });
    // The site announces a release before every mirror of the package source has it.
    if (step.available.empty())
        return {false, "软件源中还没有新版本，请稍后再试。"};
    const std::string id = step.available.front();
    step = Transaction([&](auto events) { manager_->UpdatePackage(id, std::move(events)); });
    if (step.end != PackageEnd::kSuccess)
        return Failure(step);
    return {true, {}};
}
