#pragma once
// Documents bound to files: the plain and the compressed form, atomic replacing saves.

#include "xmlstore/xmlnode.h"

#include <string>
#include <vector>

namespace vdp {

struct TFormPlacement;

// A root node that remembers its file and loads and saves the whole tree as plain text.
class TXmlFile : public TXMLNode {
public:
    using TXMLNode::TXMLNode;

    // Loads the file (a missing one gives an empty tree); FileName is set in any case.
    void Load(const std::u16string& fileName);
    // Writes the plain form to FileName (nothing while it is empty). False when it failed;
    // the previous file is then left as it was.
    bool Save();
    bool SaveAs(const std::u16string& fileName, bool keepName);

    std::u16string FileName;
};

// A document kept as one zlib stream (level 1). Loading accepts the plain form too.
class TCompressedXmlFile : public TXmlFile {
public:
    using TXmlFile::TXmlFile;

    std::unique_ptr<TStream> OpenFileStream(const std::u16string& fileName) override;
    // Writes the compressed form to FileName (nothing while it is empty). Throws
    // EFileStreamError when it fails; the previous file is then left as it was.
    void Save();
    // A plain copy of the document under another name; FileName stays.
    bool SaveClear(const std::u16string& fileName) { return SaveAs(fileName, false); }
};

// Lines added when a verified save found the file different from the tree.
std::vector<std::string>& XMLDiagnostics();

// Writes a new file beside `fileName` with `fill`, flushes it to the disk and renames it over
// `fileName`, then flushes the folder. Throws EFileStreamError when any step fails; the
// previous file is then untouched and the temporary file is gone.
// `beforeRename` runs once the new file is complete, just before it takes the old one's place.
void ReplaceFile(const std::u16string& fileName, const std::u16string& tempName,
                 const std::function<void(TStream&)>& fill,
                 const std::function<void()>& beforeRename = nullptr);

} // namespace vdp
