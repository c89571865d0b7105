/*
 * Starts the AT-SPI script in listen mode on the given bus, and the script writes each insertion
 * as a JSON line to a file in a temporary folder. Inserted rereads the whole file on every call,
 * so its results accumulate from construction.
 */
#include "ui/tests/desktop/InsertedTextListener.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>

// folder_ is declared before listener_, so it already exists when File() is called here.
InsertedTextListener::InsertedTextListener(const std::string& busAddress)
    : listener_({"/usr/bin/python3", LUMORA_SOURCE_DIR "/ui/tests/desktop/atspi_walk.py", "listen",
                 "--app", "Veloria网桌面", "--out", File(), "--ready-fd", "{ready}"},
                {{"DBUS_SESSION_BUS_ADDRESS", busAddress}}, 15000) {}

std::vector<InsertedTextListener::Insertion> InsertedTextListener::Inserted() const {
    std::vector<Insertion> insertions;
    std::ifstream file(File());
    for (std::string line; std::getline(file, line);) {
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        // A line that does not parse, such as a half-written last line, still adds an entry with
        // empty fields.
        insertions.push_back({object["role"].toString().toStdString(),
                              object["name"].toString().toStdString(),
                              object["text"].toString().toStdString()});
    }
    return insertions;
}
