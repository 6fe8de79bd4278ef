#pragma once

// The order in which the engine writes, and what the disk holds after a crash (the process
// killed, or the power cut after the last completed sync) at each point. Every rule keeps:
// a table opens; no record or memo that a finished operation reported written is lost or
// given to another record; an index entry never leads to a record that lacks its key.
//
// Shared tables (other processes read while this one writes; nothing is cached):
//   append   header lock; the record's keys go into every tag; the record (blank, or with its
//            fields: appendRecord) and the end mark in one write; the header's count; header
//            unlock.
//            Crash before the count: keys for a record number past the count (a seek passes
//            over them, Cursor::loadEntry) and bytes past the count that the next append
//            writes over. The next append of that number finds its keys already there.
//            Several records appended as one (appendRecords): the keys of all of them, written
//            to the index with one change, then the records with their fields and the end mark
//            in one write, then the count; a crash leaves none of them counted, or all.
//   replace  the record's lock; memo blocks (encodeField, under the header lock); the new
//            keys go in (IndexSet::insertNew); the record; the old keys come out
//            (IndexSet::removeOld); unlock.
//            Crash in between: the record holds its old or its new bytes, and the index holds
//            both keys; the one the record does not hold is passed over by every seek and
//            walk (IndexSet::holds), so the index is a superset of the records' keys.
//            Both halves run under one lock of the index file (IndexSet::holdChange); the
//            new keys are in the file before the record is written.
//            A run of records that follow one another (writeRecords): their record locks with
//            one request, every new key, the records in one write, every old key out; a crash
//            leaves each record with its old or its new bytes, as above.
//   index    a change of one page per tag writes the pages, then the tags' counters. A change
//            of several pages (a split, a merge, the free list) first writes their images to
//            "NAME.CDX.journal", then its number into the index header, then the pages, then
//            clears the number and removes the journal. Crash in between: whoever locks the
//            index next finds the number and writes the journal's pages again (CdxFile), so
//            no tree is left half split.
//   A tree left damaged all the same (an exclusive flush cut short, see below) is built anew
//   by a rebuild, whose old pages then stay out of use.
//
// Exclusive tables (changes wait in memory until flush):
//   The first change after a flush writes the mark "NAME.DBF.changing" (synced). flush()
//   writes the memo file, syncs it, then the records, syncs, then the header's count,
//   syncs, then the index, and last removes the mark. A cache that outgrows its bound
//   writes the memo file before any record page (bufferedFile's hook), so no record on
//   the disk points at memo blocks that are not.
//   Crash before the count: the table opens with the count of the last finished flush
//   (its records and memos whole). Crash with the mark on the disk: the next open finds
//   it and attachStructuralIndex rebuilds the index from the records (Table::mendIndex).
//
// Pack: the packed table, memo and index are written to "NAME.DBF.pack", "NAME.FPT.pack",
//   "NAME.CDX.pack" and synced; the table's is renamed "NAME.DBF.packed" (from here on the
//   pack counts as done), then memo and index take their names, and last the table.
//   Crash before that first rename: the old files stand, and the next writable open removes
//   the .pack files. Crash after it: the next open of the table finishes the renames, so
//   table, memo and index are always the three of before or the three of after.
//
// Tail past the count: every writer puts a record's bytes down before the count that reports
// it (a shared append under the header lock, an exclusive flush before the header), so bytes
// past the count are a record a killed writer never reported written. A writable open that
// is the only one of its process takes the header lock (a shared one; exclusive needs none),
// reads the count afresh and cuts the file back to the counted records with the end-of-file
// mark after them. While another process holds the header or the file lock a writer may be
// between record and count: the tail is then left to a later open.
//
// Rows of several tables replaced together (replace_set.h): a mark beside each table (the
// counts before and after, the commit file's name), the new rows appended deleted, the
// commit file, then per table the new rows recalled, the old ones deleted and the mark
// removed. Crash before the commit file: the next writable open alone with the table (or the
// next replacement) deletes what the writer left live (one blank record) and removes the
// mark. Crash after it: that open does the recalls and deletions again, so every table holds
// its old rows or its new ones, whatever other tables have been opened meanwhile.
