#pragma once
// Documents bound to files: the plain and the compressed form, atomic replacing saves.

#include "util/files.h"
#include "xmlstore/xmlnode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vdp {

struct TFormPlacement;

// A root node that remembers its file and loads and saves the whole tree as plain text.
//
// Saving, the same for every document class: Save() returns true once the file is written and
// false when there was nothing to write to (FileName empty). A file that cannot be written
// raises EFileStreamError (streams.h) with the reason; the previous file is then left as it
// was, and the tree is unchanged. With KeepOthersChanges, a file that another program changed
// since it was loaded or saved here is not written over: the tree goes to
// "<file>.mine-<date>-<time>" beside it, EFileChangedOnDisk says so once, and later saves go
// there quietly.
class TXmlFile : public TXMLNode {
public:
    using TXMLNode::TXMLNode;

    // Loads the file (a missing one gives an empty tree); FileName is set in any case. A file
    // that does not read whole raises, as TXMLNode::LoadFromFileW tells.
    void Load(const std::u16string& fileName);
    // The tree was read from a file of which `fileName` was just made a byte-for-byte copy: it
    // is now this file's, as if loaded from it (FileName and the check against other writers).
    void TakeAsLoadedFrom(const std::u16string& fileName);
    // Writes this class's form to FileName: the plain text here. `file->TXmlFile::Save()`
    // writes the plain form whatever the class.
    virtual bool Save();
    // Writes the plain form to `fileName`, like Save; with keepName, FileName becomes
    // `fileName` (even when the write fails).
    bool SaveAs(const std::u16string& fileName, bool keepName);

    std::u16string FileName;
    // Guard the file against being written over after another program changed it (the running
    // program's own documents); off, any number of writers may replace the file, the last wins.
    bool KeepOthersChanges = false;

protected:
    // Save's steps around `write` (which writes the tree to the file it is given): the check for
    // another writer, the stamp after the write.
    bool SaveChecked(const std::function<void(const std::u16string&)>& write);

private:
    TFileStamp FStamp; // FStampName as last read or written here
    std::u16string FStampName;
    std::u16string FAside; // where saves go since another program wrote FileName
};

// A document kept as one zlib stream (level 1). Loading accepts the plain form too.
class TCompressedXmlFile : public TXmlFile {
public:
    using TXmlFile::TXmlFile;

    std::unique_ptr<TStream> OpenFileStream(const std::u16string& fileName) override;
    // Writes the compressed form to FileName; see TXmlFile for what it returns and raises.
    bool Save() override;
    // A plain copy of the document under another name; FileName stays.
    bool SaveClear(const std::u16string& fileName) { return SaveAs(fileName, false); }
};

// Writes a new file beside `fileName` with `fill`, flushes it to the disk and renames it over
// `fileName`, then flushes the folder. Throws EFileStreamError when any step fails; the
// previous file is then untouched and the temporary file is gone.
// The new file has a name of its own, "<fileName>.vdtmp-<pid>-<counter>-<random><tempEnding>"
// (tempEnding ".tmp" when empty), created exclusively and locked (flock) until the rename, so
// any number of writers may replace one file at once: the last rename wins, whole. Files of
// that pattern that nobody holds locked (their writer died) are removed first.
// `beforeRename` runs once the new file is complete, just before it takes the old one's place.
// The new file gets the permission bits `mode` (less the umask) from its creation on.
void ReplaceFile(const std::u16string& fileName, const std::u16string& tempEnding,
                 const std::function<void(TStream&)>& fill,
                 const std::function<void()>& beforeRename = nullptr, int mode = 0644);

} // namespace vdp
