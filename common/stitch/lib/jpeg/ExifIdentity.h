#pragma once
// The maker and software names that each program writes into its stitched pictures.
// The build picks the default with MORVEL_EXIF_PROGRAM (MacMorvel, winkestrix or
// Panorell); a program that shares one engine build with others passes its own.

struct ExifIdentity {
    const char* strMake;
    const char* strSoftwareName;
};

extern const ExifIdentity kMacMorvelExif;
extern const ExifIdentity kWinkestrixExif;
extern const ExifIdentity kPanorellExif;

const ExifIdentity& GetExifIdentity();
void SetExifIdentity(const ExifIdentity& identity);
