#pragma once

// Marks what a shipped library exports; everything else stays hidden.
#define FUNDARA_EXPORT __attribute__((visibility("default")))
