/*
 * Keeps the maker and software names in one mutable variable, read by GetExifIdentity and replaced
 * by SetExifIdentity; its start value is chosen at build time by MORVEL_EXIF_PROGRAM.
 */
#include "ExifIdentity.h"

const ExifIdentity kMacMorvelExif = {"Halvorin, Inc.", "Morvel Kestrix 2"};
const ExifIdentity kWinkestrixExif = {"Halvorin, Inc.", "Morvel Kestrix 4"};
const ExifIdentity kPanorellExif = {"Brenholt Trading Company", "Morvel(TM) Panorell"};

namespace {

#define MORVEL_EXIF_MacMorvel kMacMorvelExif
#define MORVEL_EXIF_winkestrix kWinkestrixExif
#define MORVEL_EXIF_Panorell kPanorellExif
#define MORVEL_EXIF_OF(program) MORVEL_EXIF_##program
// The extra level lets MORVEL_EXIF_PROGRAM expand to its token before ## pastes it; pasting
// directly would paste the macro's own name.
#define MORVEL_EXIF_FOR(program) MORVEL_EXIF_OF(program)

#ifndef MORVEL_EXIF_PROGRAM
#define MORVEL_EXIF_PROGRAM MacMorvel
#endif

ExifIdentity current = MORVEL_EXIF_FOR(MORVEL_EXIF_PROGRAM);

}  // namespace

const ExifIdentity& GetExifIdentity()
{
    return current;
}

void SetExifIdentity(const ExifIdentity& identity)
{
    // Only the pointers are copied, so the strings must outlive their use here.
    current = identity;
}
