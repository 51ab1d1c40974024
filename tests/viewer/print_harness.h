// Helpers for the printing tests under Wine: answering the common dialogs the way Wine's own
// dialog tests do (a hook on the thread presses the button), and reading back what the private
// print server (tools/cups-env.sh) made of the jobs.
#pragma once

#include "support/test_font.h"

#include "render/software_raster.h"

#include <windows.h>

#include <string>
#include <vector>

// How the hook answers each common dialog the command opens.
struct DialogReply {
    bool confirm;           // OK, or Cancel
    const char* margins_mm; // page setup: typed into all four margin fields, or null
    const char* paper;      // page setup: the paper chosen by name, or null
};

// Sends the command to the window while the hook answers the dialogs it opens. Returns how
// many dialogs were answered.
int command_with_dialog(HWND window, WORD command, const DialogReply& answer);

// The print server of the run, or "" when the test command did not start one.
std::string print_server();

struct PrintJob {
    int id;
    int pages;         // as the server counted them
    std::string title; // the job's name
    std::string pdf;   // the file cups-pdf wrote, a host path
};

// Every job the server has finished, oldest first; waits until none is pending.
std::vector<PrintJob> finished_jobs();

struct PdfImage {
    int page;       // 1-based
    Raster picture; // at the image's own size
};

struct PdfFile {
    int pages;
    std::string title;
    std::string page_size; // as pdfinfo gives it, e.g. "143.1 x 228.9 pts"
    std::vector<PdfImage> images;
};

// What poppler's pdfinfo and pdfimages read from a PDF on the host.
PdfFile read_pdf(const std::string& pdf);

// Page page (1-based) of the PDF as Ghostscript renders it in grey at dpi dots an inch
// (ghostscript_page_command).
Raster render_pdf_page(const std::string& pdf, int page, int dpi);
