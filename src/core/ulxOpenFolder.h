#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <vector>

// A folder held open while its files are listed and read: a name is looked up in it, not walked to
// from the root again, which is most of the cost of opening a file in a deep folder.
class TOpenFolder {
public:
    explicit TOpenFolder(const QString& Path);
    ~TOpenFolder();
    TOpenFolder(TOpenFolder&& Other) noexcept;
    TOpenFolder& operator=(TOpenFolder&& Other) noexcept;
    TOpenFolder(const TOpenFolder&) = delete;
    TOpenFolder& operator=(const TOpenFolder&) = delete;

    // The system's handle of the folder; -1 when it cannot be read.
    int Handle() const { return FHandle; }

    // A file of the folder: its name, and the name as the file system holds it.
    struct TFile {
        QString Name;
        QByteArray Local;
    };
    // The visible normal files whose extension is one of Exts (".lin"), in any case: one list per
    // extension, in the order of the listing (no order at all). One listing serves every extension.
    std::vector<std::vector<TFile>> FindFiles(std::initializer_list<QStringView> Exts) const;
    // The whole file; false when it cannot be read.
    bool ReadFile(const QByteArray& Local, QByteArray& Bytes) const;

private:
    int FHandle = -1;
};
