#pragma once

// Slidex: exports a presentation with LibreOffice, either as one picture per
// slide (reported page by page through a callback from a checking thread) or
// as a slide-show file for the live viewer. Presentations the page pictures
// cannot show faithfully are refused first: a show that loops until stopped
// (111), hidden slides (110) and media objects (109).
//
// Result codes of ChangePptFile: 0 success, 102 soffice not found, 103 a type
// above 0 without callback, 104 the presentation does not load, 106 soffice
// does not start, 107 its OOXML cannot be read, 108 the export failed, 109 to
// 111 as above.
//
// Callback codes (on the checking thread): 0 checking begins (text: the page
// folder), 2 a page file is present (text: its name, number: the page from
// 1), 3 checking ended (text null).
//
// Texts are zero-terminated UTF-16. Any thread; one lock guards the jobs.

#define SLIDEX_EXPORT extern "C" __attribute__((visibility("default")))

using SlidexOnProc = void (*)(int jobId, int code, const char16_t* text, int number);

// Exports source into outFolder: type 0 a slide-show file "<name>.ppt" whose
// name is copied into nameBuffer (260 units); 17 JPEG, 18 PNG, 19 BMP, 21
// TIFF pictures "Slide<n>" in "<outFolder><name without extension>/"; 32 one
// PDF "<outFolder><name without extension>.pdf". slideCount receives the
// presentation's slides (0 when not read) on every path but 103.
SLIDEX_EXPORT int ChangePptFile(int jobId, const char16_t* source, const char16_t* outFolder,
                                char16_t* nameBuffer, int type, SlidexOnProc onProc, int* slideCount);
// Stops the checking of that job at its next present page file.
SLIDEX_EXPORT void StopChangePpt(int jobId);
// oldFormat: 0 when the path contains ".pptx" (case-sensitive), else 1.
SLIDEX_EXPORT int ParsePptFile(const char16_t* source, int* oldFormat);
