// pdf: the file built from a document's parts and written by qpdf (convert/pdf/pdf_document.h).
// Compiled into the module pisarel-convert-pdf.so, and into the writer library the tests link.
#include "convert/pdf/pdf_document.h"

#include <qpdf/Pl_Function.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <string>

namespace {

// A number of the parts as the file writes it: a whole one as an integer.
QPDFObjectHandle number_object(double value) {
    auto whole = static_cast<long long>(value);
    if (static_cast<double>(whole) == value) return QPDFObjectHandle::newInteger(whole);
    return QPDFObjectHandle::newReal(value, PDF_NUMBER_PLACES);
}

QPDFObjectHandle number_array(const double* values, size_t count) {
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (size_t i = 0; i < count; ++i)
        array.appendItem(number_object(values[i]));
    return array;
}

// The page resources: the fonts /F0 ... /F9 that are in use, each with its glyphs in use.
QPDFObjectHandle add_type3_fonts(QPDF* pdf, const PdfDocumentParts& parts) {
    QPDFObjectHandle font_dictionary = QPDFObjectHandle::newDictionary();
    QPDFObjectHandle to_unicode = pdf->newStream(parts.to_unicode);
    const double font_box[4] = {double(parts.font_box[0]), double(parts.font_box[1]),
                                double(parts.font_box[2]), double(parts.font_box[3])};
    for (const PdfFontPart& part : parts.fonts) {
        QPDFObjectHandle procedures = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle differences = QPDFObjectHandle::newArray();
        QPDFObjectHandle widths = QPDFObjectHandle::newArray();
        int last = part.first + static_cast<int>(part.procedures.size()) - 1;
        for (int g = part.first; g <= last; ++g) {
            const std::string& procedure = part.procedures[static_cast<size_t>(g - part.first)];
            widths.appendItem(number_object(!procedure.empty() ? parts.glyph_advance : 0.0));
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
        font.replaceKey("/FontBBox", number_array(font_box, 4));
        font.replaceKey("/FontMatrix", number_array(parts.font_matrix, 6));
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

// Page index's content stream, given to qpdf to ask for when it writes the page: so only the
// pages being written are held, not the whole document's. A blank page (of an empty document)
// has no filter.
struct PageWriting {
    const PdfDocumentParts* parts;
    std::string data; // the page being written
    // Shared by every page, as direct objects are written out where they are used: each page's
    // objects are held until the end of the writing, a few hundred bytes less a page.
    QPDFObjectHandle flate;
    QPDFObjectHandle page_type;
    QPDFObjectHandle media_box;
    QPDFObjectHandle resources;
};

void add_page_contents(QPDFObjectHandle* content, PageWriting* writing, int32_t index) {
    auto provide = [writing, index](Pipeline* pipeline) {
        const PdfDocumentParts& parts = *writing->parts;
        parts.page_content(parts.page_context, index, &writing->data);
        pipeline->write(reinterpret_cast<const unsigned char*>(writing->data.data()),
                        writing->data.size());
        pipeline->finish();
    };
    content->replaceStreamData(provide, writing->flate, QPDFObjectHandle::newNull());
}

// The file's bytes as qpdf writes them, gathered and written in pieces of OUTPUT_PIECE: the
// whole file of a small PDF in one write, a large one in bounded memory. Written straight to
// the stream, qpdf flushes it after every stream object, which for the glyph procedures of a
// one-page document was 70 write calls.
constexpr size_t OUTPUT_PIECE = size_t(1) << 20;

struct PdfOutput {
    FILE* file;
    std::string pending;
    int error; // the errno of a failed write, 0 while all went
};

bool write_output(PdfOutput* output, const char* bytes, size_t size) {
    errno = 0;
    if (output->error == 0 && size && std::fwrite(bytes, 1, size, output->file) != size)
        output->error = errno ? errno : EIO;
    return output->error == 0;
}

bool flush_output(PdfOutput* output) {
    bool ok = write_output(output, output->pending.data(), output->pending.size());
    output->pending.clear();
    return ok;
}

// qpdf's output function: a non-zero return makes it throw, which ends the writing.
int put_output(const unsigned char* bytes, size_t size, void* context) {
    auto* output = static_cast<PdfOutput*>(context);
    const char* text = reinterpret_cast<const char*>(bytes);
    if (output->pending.size() + size <= OUTPUT_PIECE) {
        output->pending.append(text, size);
        return 0;
    }
    if (!flush_output(output)) return 1;
    if (size > OUTPUT_PIECE) return write_output(output, text, size) ? 0 : 1;
    output->pending.append(text, size);
    return 0;
}

// qpdf's destructor takes storage of its own to take the objects apart; after a writing that
// failed for want of storage it would find none and, unable to throw from a destructor, end
// the program. So address space is put by before qpdf starts, and given back before the
// objects go: a mapping that is never accessible, which costs no memory.
constexpr size_t QPDF_RESERVE = size_t(4) << 20; // the destructor took 128 bytes

struct AddressReserve {
    void* start; // MAP_FAILED when none could be had
};

AddressReserve reserve_address_space() {
    return {
        mmap(nullptr, QPDF_RESERVE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)};
}

void give_back(AddressReserve* reserve) {
    if (reserve->start != MAP_FAILED) munmap(reserve->start, QPDF_RESERVE);
    reserve->start = MAP_FAILED;
}

std::string write_with_qpdf(QPDF& pdf, const PdfDocumentParts& parts, FILE* file) {
    pdf.emptyPDF();
    PageWriting writing{&parts,
                        {},
                        QPDFObjectHandle::newName("/FlateDecode"),
                        QPDFObjectHandle::newName("/Page"),
                        QPDFObjectHandle::newArray(),
                        add_type3_fonts(&pdf, parts)};
    for (double value : parts.media_box)
        writing.media_box.appendItem(QPDFObjectHandle::newReal(value, 4));
    QPDFPageDocumentHelper document(pdf);
    for (int32_t index = 0; index < std::max(parts.page_count, 1); ++index) {
        QPDFObjectHandle content = pdf.newStream();
        if (parts.page_count > 0)
            add_page_contents(&content, &writing, index);
        else
            content.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", writing.page_type);
        page.replaceKey("/MediaBox", writing.media_box);
        page.replaceKey("/Resources", writing.resources);
        page.replaceKey("/Contents", content);
        document.addPage(pdf.makeIndirectObject(page), false);
    }
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(parts.title));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(parts.creator));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

    PdfOutput output{file, {}, 0};
    output.pending.reserve(OUTPUT_PIECE);
    Pl_Function to_file("pdf output", nullptr, put_output, &output);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&to_file);
    // The trailer's /ID from the file's own bytes rather than the time and the name: the same
    // document gives the same file byte for byte, whenever and wherever it is converted.
    writer.setDeterministicID(true);
    try {
        writer.write();
    } catch (...) {
        // A failed write is said as the system said it, not as qpdf's message of it.
        if (output.error) return std::strerror(output.error);
        throw;
    }
    if (!flush_output(&output) || std::fflush(file) != 0)
        return std::strerror(output.error ? output.error : errno ? errno : EIO);
    return "";
}

} // namespace

// qpdf's exceptions (a failed allocation among them) reach the format's caller, which reports
// them.
std::string write_pdf_document(const PdfDocumentParts& parts, FILE* file) {
    AddressReserve reserve = reserve_address_space();
    if (reserve.start == MAP_FAILED) throw std::bad_alloc();
    std::string error;
    std::unique_ptr<QPDF> pdf;
    try {
        pdf = std::make_unique<QPDF>();
        error = write_with_qpdf(*pdf, parts, file);
    } catch (...) {
        give_back(&reserve);
        pdf.reset();
        throw;
    }
    give_back(&reserve);
    pdf.reset();
    return error;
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
