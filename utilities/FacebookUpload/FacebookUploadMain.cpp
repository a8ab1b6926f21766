// FacebookUpload: logs in to Facebook and uploads pictures to the user's photos.

#include "FacebookUploadCommand.h"

int main(int argc, char** argv) { return RunFacebookUpload(argc, argv); }
