// pdf: the file built from a document's parts and written by qpdf (convert/pdf/pdf_document.h).
// Compiled into the module pisarel-convert-pdf.so, and into the writer library the tests link.
#include "convert/pdf/pdf_document.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The page resources: the fonts /F0 ... /F9 that are in use, each with its glyphs in use.
QPDFObjectHandle add_type3_fonts(QPDF* pdf, const PdfDocumentParts& parts) {
    QPDFObjectHandle font_dictionary = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle to_unicode = pdf->newStream(parts.to_unicode);
    for (const PdfFontPart& part : parts.fonts) {
        QPDFObjectHandle procedures = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle differences = QPDFObjectHandle::newArray();
        QPDFObjectHandle widths = QPDFObjectHandle::newArray();
        int last = part.first + static_cast<int>(part.procedures.size()) - 1;
        for (int g = part.first; g <= last; ++g) {
            const std::string& procedure = part.procedures[static_cast<size_t>(g - part.first)];
            widths.appendItem(!procedure.empty() ? QPDFObjectHandle::newReal(parts.glyph_advance)
                                                 : QPDFObjectHandle::newInteger(0));
            if (procedure.empty()) continue;
            char name[8];
            std::snprintf(name, sizeof name, "/g%02X", static_cast<unsigned>(g));
            differences.appendItem(QPDFObjectHandle::newInteger(g));
            differences.appendItem(QPDFObjectHandle::newName(name));
            procedures.replaceKey(name, pdf->newStream(procedure));
        }
        QPDFObjectHandle encoding = QPDFObjectHandle::newDictionary();
        encoding.replaceKey("/Type", QPDFObjectHandle::newName("/Encoding"));
        encoding.replaceKey("/Differences", differences);
        QPDFObjectHandle font = QPDFObjectHandle::newDictionary();
        font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
        font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type3"));
        font.replaceKey("/FontBBox", QPDFObjectHandle::parse(parts.font_box));
        font.replaceKey("/FontMatrix", QPDFObjectHandle::parse(parts.font_matrix));
        font.replaceKey("/CharProcs", procedures);
        font.replaceKey("/Encoding", encoding);
        font.replaceKey("/FirstChar", QPDFObjectHandle::newInteger(part.first));
        font.replaceKey("/LastChar", QPDFObjectHandle::newInteger(last));
        font.replaceKey("/Widths", widths);
        font.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        font.replaceKey("/ToUnicode", to_unicode);
        font_dictionary.replaceKey("/F" + std::to_string(part.number),
                                   pdf->makeIndirectObject(font));
    }
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", font_dictionary);
    return pdf->makeIndirectObject(resources);
}

} // namespace

// qpdf's exceptions (a failed allocation among them) reach the format's caller, which reports
// them.
std::string write_pdf_document(const PdfDocumentParts& parts, FILE* file) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle resources = add_type3_fonts(&pdf, parts);
    QPDFObjectHandle media_box = QPDFObjectHandle::newArray();
    for (double value : parts.media_box)
        media_box.appendItem(QPDFObjectHandle::newReal(value, 4));
    QPDFPageDocumentHelper document(pdf);
    for (const std::string& drawn : parts.pages) {
        QPDFObjectHandle content = pdf.newStream();
        if (!drawn.empty())
            content.replaceStreamData(drawn, QPDFObjectHandle::newName("/FlateDecode"),
                                      QPDFObjectHandle::newNull());
        else
            content.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", media_box);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", content);
        document.addPage(pdf.makeIndirectObject(page), false);
    }
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(parts.title));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(parts.creator));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

    // Written into memory and then to the file at once: written to the stream, qpdf flushes it
    // after every stream object, which for the glyph procedures of a one-page document was 70
    // write calls.
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
    errno = 0;
    if (std::fwrite(written->getBuffer(), 1, written->getSize(), file) != written->getSize() ||
        std::fflush(file) != 0)
        return std::strerror(errno ? errno : EIO);
    return "";
}

#if defined(PDF_MODULE)
extern "C" {
__attribute__((visibility("default"))) extern const char pisarel_pdf_module_version[] =
    PISAREL_VERSION;
__attribute__((visibility("default"))) PdfDocumentWriter pisarel_pdf_document_writer() {
    return write_pdf_document;
}
}
#endif
