/*
 * Runs the AT-SPI walk script under python3 on the given session bus and reads its output as one
 * JSON object per line, turning each object into an AccessibleControl. Lines that are not JSON
 * objects are skipped. The walk counts as successful only when the script exits with status 0 and
 * at least one object was read. Reachable then picks out the controls that a keyboard user
 * actually lands on.
 */
#include "ui/tests/desktop/AccessibleControl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <sstream>

#include "tests/support/ProgramRun.h"

namespace {

// A missing key or a non-string value gives an empty string, so absent fields never fail the
// parse.
std::string Field(const QJsonObject& object, const char* key) {
    return object[QLatin1String(key)].toString().toStdString();
}

}  // namespace

bool AccessibleControl::Reachable() const {
    // A focusable "push button" counts, but a focusable "list item" does not.
    return focusable && role != "table cell" && role != "page tab" && role != "list item";
}

std::vector<AccessibleControl> AccessibleControl::Walk(const std::string& busAddress,
                                                       const std::vector<std::string>& windows,
                                                       std::string* error) {
    // env sets the bus address only for the script, so it walks the given bus rather than this
    // process's own.
    std::vector<std::string> command{"env",
                                     "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
                                     "/usr/bin/python3",
                                     LUMORA_SOURCE_DIR "/ui/tests/desktop/atspi_walk.py",
                                     "walk",
                                     "--app",
                                     "Veloria网桌面"};
    for (const std::string& window : windows) {
        // With windows {"A", "B"}, the command ends in "--window A --window B".
        command.insert(command.end(), {"--window", window});
    }
    const ProgramRun run = RunProgram(command);
    std::vector<AccessibleControl> controls;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        // fromJson yields an empty object for non-JSON text, for non-object JSON and for "{}".
        if (object.isEmpty()) {
            continue;  // what the accessibility library itself printed
        }
        controls.push_back({Field(object, "window"), Field(object, "role"), Field(object, "name"),
                            Field(object, "description"), object["focusable"].toBool(),
                            object["focused"].toBool()});
    }
    // On failure, *error is written unconditionally, so error must point to a string; clearing
    // also drops controls that were parsed before a non-zero exit.
    if (run.status != 0 || controls.empty()) {
        *error =
            "the accessibility walk failed (" + std::to_string(run.status) + "): " + run.output;
        controls.clear();
    }
    return controls;
}
