// Reads arbitrary bytes as an XML project description: the text goes into an
// XML document, the description nodes read it, and a fresh project is built
// from what was read. Only the class library's archive exception may come out
// of reading; building never fails. Nodes that read are written back, read
// again and written once more: both written texts must be equal.
//
// With TQ_FUZZ_WRITE_SEEDS=<folder> the program writes a small description
// there and exits (the seed of fuzz/corpus/xml_description).
#include "ModelFuzzSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/files/CXmlDocument.h"
#include "core/files/CXmlFile.h"
#include "model/import/CProjXmlNode.h"
#include "model/objects/CDvdProject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

std::string g_home;

const char* const kSeed = R"(<dvd type="pal" wide="false"><name>Seed</name><menus><menu><name>M</name>
<bkgnd size="720,576">bg.png</bkgnd><audio>a.ac3</audio><buttons><button><name>B</name><pos>10,10,100,50</pos>
<widget>b.dsh</widget><visual>v.png</visual><target type="2" index0="0" index1="0"/></button></buttons></menu>
</menus><tracks><track><name>T</name><video>t.mpg</video><audio>t.mpg</audio><subpic>t.srt</subpic>
<end type="1" index0="0"/><root type="3" index0="0"/></track></tracks><first type="3" index0="0"/>
<title type="1" index0="0"/></dvd>)";

// Writes the nodes into a document in write mode and answers its text.
CString WriteNodes(CXmlDvdNode& root)
{
    CXmlFile file(CXmlFile::ModeWrite);
    file.Load(CString::FromUtf8(g_home + "/written.xml"));
    root.Exchange(file);
    const CString text = file.GetDocument();
    file.Close();
    return text;
}

bool ReadNodes(const CString& text, CXmlDvdNode& root)
{
    CXmlDocument document;
    if (!document.SetDocument(text))
        return false;
    try {
        root.Exchange(document);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Settings and assets go to a private, empty home, and relative paths in the
    // descriptions name nothing there.
    g_home = modelfuzz::Start("fuzz_xml_description", argc, argv);
    if (::chdir(g_home.c_str()) != 0)
        return 1;
    RegisterAudioAssetKind();
    RegisterMpegAssetKind();
    modelfuzz::WriteSeedsWhenAsked([](const std::string& folder) {
        modelfuzz::WriteFile(folder + "/sample", kSeed, std::strlen(kSeed));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    CXmlDvdNode root;
    if (!ReadNodes(text, root))
        return 0;
    {
        CDvdProject project;
        project.CreateFromDescription(root);
        CStringList warnings;
        CStringList errors;
        project.Validate(warnings, errors);
    }
    CAssetManager::Instance().Purge(false, true);

    const CString first = WriteNodes(root);
    CXmlDvdNode again;
    if (!ReadNodes(first, again) || WriteNodes(again) != first)
        std::abort();
    return 0;
}
