#pragma once

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/memfile.h"
#include "shared/lib/pubvars.h"
#include "shell/identity.h"
#include "shell/shell_ui.h"
#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace zep::testing {

// The application window and the shell's windows, recorded. The data-folder dialog takes
// its answer from the dialog port's folder queue and, like the real one, writes WIN_ZEP.MEM
// into the start folder when a folder is chosen.
class RecordingShell : public ShellUi {
public:
    void setCaption(const QString& c) override
    {
        captions << c;
        m_caption = c;
    }
    QString caption() const override { return m_caption; }
    void setSize(int width, int height) override { sizes.push_back({width, height}); }
    void setGeometry(const QRect& rect) override { m_geometry = rect; }
    QRect geometry() const override { return m_geometry; }
    void limitSize(int maxHeight, int maxWidth) override { limits.push_back({maxHeight, maxWidth}); }
    void setVisible(bool v) override { visible = v; }
    void buildMenu() override { ++menus; }
    QString askDataFolder(const QString& startFolder) override
    {
        askedFolders << startFolder;
        const QString chosen = dialogs().chooseFolder(QStringLiteral("Parametry początkowe"),
                                                      startFolder + QStringLiteral("/dane"));
        if (!chosen.isEmpty()) {
            pub().set(QStringLiteral("sys_dir"), chosen);
            saveMem(startFolder + QStringLiteral("/WIN_ZEP.MEM"), QStringLiteral("sys_dir*"));
        }
        return chosen;
    }
    void showSplash() override { ++splashes; }
    void startStopWatcher(const QString& code) override { watcher = code; }
    void quit(int code) override { quitCode = code; }

    QStringList captions;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::pair<int, int>> limits;
    QStringList askedFolders;
    bool visible = false;
    int menus = 0;
    int splashes = 0;
    QString watcher;
    std::optional<int> quitCode;

private:
    QString m_caption;
    QRect m_geometry;
};

// The variables of a settings file, by lower-case name.
inline std::map<QString, PubValue> readMem(const QString& path)
{
    std::map<QString, PubValue> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const auto entries = decodeMem(f.readAll());
    if (entries)
        for (const MemEntry& e : *entries)
            out[e.name.toLower()] = e.value;
    return out;
}

inline void writeMem(const QString& path, const std::vector<std::pair<QString, PubValue>>& vars)
{
    std::vector<MemEntry> entries;
    for (const auto& [name, value] : vars) {
        MemEntry e;
        e.name = name.toUpper();
        e.value = value;
        if (const QString* t = std::get_if<QString>(&value))
            e.length = int(t->size());
        entries.push_back(e);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray bytes = encodeMem(entries);
    ASSERT_FALSE(bytes.isEmpty());
    f.write(bytes);
}

inline QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}

// A start folder and a data folder in a fresh temporary folder; the registry, the current
// folder and the hooks are put back after each test.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_cwd = QDir::currentPath();
        startFolder = m_tmp.filePath(QStringLiteral("start"));
        dataFolder = startFolder + QStringLiteral("/dane");
        ASSERT_TRUE(QDir().mkpath(startFolder));
        pub().releaseAll();
        startupHooks() = StartupHooks();
        if (!errHandleInstalled())
            installErrHandle();
    }
    void TearDown() override
    {
        QDir::setCurrent(m_cwd);
        pub().releaseAll();
        startupHooks() = StartupHooks();
    }

    // Records `folder` in WIN_ZEP.MEM of the start folder, as an earlier start would have.
    void knownDataFolder(const QString& folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        writeMem(startFolder + QStringLiteral("/WIN_ZEP.MEM"), {{QStringLiteral("sys_dir"), folder}});
    }

    // One start with a fresh registry and shell.
    bool runStart(RecordingShell& shell, ScriptedDialogs& port,
                  IdentityPrompt* identity = nullptr, QDate today = QDate(2017, 3, 20))
    {
        pub().releaseAll();
        win_zep w(shell, startFolder, port);
        w.setIdentityPrompt(identity);
        w.setToday(today);
        return w.start();
    }

    QTemporaryDir m_tmp;
    QString m_cwd;
    QString startFolder;
    QString dataFolder;
};

} // namespace zep::testing
