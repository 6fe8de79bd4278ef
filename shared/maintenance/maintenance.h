#pragma once

#include "shared/maintenance/batched_sync.h"
#include "shared/schema/tag_plan.h"
#include "shared/store/dbc.h"
#include "shared/store/status.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Structure maintenance of the data folder: the container ZEP.DBC and its 52 tables kept in the
// layout the table definitions give, with the 77 tags of the tag list numbered in list order.
// It is the one place that creates the container, creates a table or changes a table's layout.
//
// Every table and the container are opened exclusively. Engine failures go to the global error
// handler (P_ErrHandle), which raises `rep_this` on file and structure errors; a step that the
// handler lets go on is followed by the next one, as everywhere in the program. A reaction that
// ends the program's work (the catch-all, the repair of a damaged table) stops maintenance at
// once: ended() then says so, and nothing more is touched.

namespace zep {

// What maintenance needs of the program around it.
struct MaintenanceEnv {
    QString folder;                     // the data folder; empty: the current folder
    std::function<void(int ms)> pause;  // the short pauses between steps; unset: the thread sleeps
    std::function<void()> quit;         // ends the program at once
};

class Maintenance {
public:
    static constexpr int kMaxPasses = 5;

    // disk: the files beneath the work; unset: the real ones.
    explicit Maintenance(MaintenanceEnv env = {}, std::shared_ptr<store::FileSystem> disk = {});
    ~Maintenance();
    Maintenance(const Maintenance&) = delete;
    Maintenance& operator=(const Maintenance&) = delete;

    // Structure verification: erases the single-entry index files, creates the container
    // when one of its three files is missing (re-adding every table file found), then runs up
    // to five passes of container validation (report in err.txt), catalogue packing, the
    // table check (test_dbf) and, when that raised no flag, the tag pass (erase, then create).
    // VERSION.MEM gets this program's version only in a pass that ended with `rep_this` down.
    // True when such a pass came; false after five failed passes or when the work ended.
    bool wer_struc();

    // Checks every table of the list in order (test_dbf2), each with `glob_err` true.
    void test_dbf();
    // Brings one table to its defined layout and back into the container. A missing table is
    // created empty. A stored table whose fields differ from the definition in any way (names,
    // types, widths, decimals, order) is converted through the scratch tables TMP_S and AKUKU:
    // the visible records are carried field by field by name, the copy is read back and
    // compared record for record, and only then does it take the table's place (the old index
    // file is discarded; the tag pass builds the tags anew). A value that does not fit the new
    // layout - or a value of a field the definition no longer has - stops the conversion of
    // that table with a message naming the table and the field; the table is left untouched,
    // re-added to the container as it is, and `rep_this` is raised so that the verification
    // does not count the pass as clean.
    void test_dbf2(const QString& table);
    // Re-adds every existing table file of the list to the open container (each freed first
    // from any container it claims to belong to).
    void dod_bazy();
    // Compacts every table after a Yes to the question; nothing calls it.
    void pack_dat();

    // The tag pass over the open container: mode "E" erases, "C" creates the tags of the list,
    // walked in list order. A tag that cannot be built (its table does not open exclusively,
    // or the engine fails to build it) is reported with the "UWAGA" message, holds back the
    // later tags of its table so that none takes another tag's number, and raises `rep_this`
    // so that the table is taken again by the next verification pass. While a tag is built the
    // marker file error_i.mem names it (`kli_tmp`); a failed build leaves it behind.
    void inde_dbf(const QString& mode);
    // The same pass over a container opened by the caller (the DOS import).
    void inde_dbf(const QString& mode, store::Database& container);

    // Option "Pliki indeksowe": rebuilds the existing tags of every table from their stored
    // keys, with the container open exclusively.
    enum class Reindex {
        NoContainer,   // a file of the container is missing: nothing was done
        NotExclusive,  // the container did not open exclusively: nothing was done
        Incomplete,    // a table was missing or failed: the tables after it were not rebuilt
        Done,
    };
    Reindex reindex();

    // Whether all three files of the container are in the data folder.
    bool containerPresent() const;
    // Opens the container of the data folder exclusively; it stays open and current for the
    // steps that need it until closeAll(). A failure has met the error handler: false.
    bool openContainer();
    // Closes the open tables and the container.
    void closeAll();
    // The global handler ended the program's work during the last step.
    bool ended() const { return m_ended; }
    // The passes the last verification ran.
    int passes() const { return m_passes; }

    // A file of the data folder.
    std::string file(const std::string& name) const;

private:
    bool report(const store::Status& status, const std::string& file, const char* statement,
                const char* procedure);
    void pause(int ms);
    void kontrola(std::vector<schema::TagPlanItem>& plan, std::size_t i, bool erase);
    bool probeExclusive(const std::string& path, bool guarded, const char* procedure);
    bool convertTable(const QString& table, const std::string& path,
                      const std::string& scratch);
    std::string tableFile(const std::string& table) const;

    MaintenanceEnv m_env;
    // Where tables and the container are opened: the real file system; while a data folder is
    // built from nothing, one that hands each file to the disk once, before the version file
    // is written (declared before the tables, so it outlives them).
    std::shared_ptr<BatchedSyncFileSystem> m_batch;
    std::shared_ptr<store::FileSystem> m_disk;
    std::shared_ptr<store::FileSystem> m_fs;
    std::unique_ptr<store::Database> m_own;
    store::Database* m_dbc = nullptr;
    int m_built = 0;
    int m_passes = 0;
    bool m_ended = false;
    std::set<std::string> m_reported; // tables whose failed conversion was shown already
};

// Builds the data folder `folder` (created when missing), or brings it up to date, by
// structure verification without pauses: the container with all 52 tables and their 77 tags.
// Installs the global error handler when none is installed. True when the verification
// ended clean (VERSION.MEM written).
bool buildDataFolder(const QString& folder);

} // namespace zep
