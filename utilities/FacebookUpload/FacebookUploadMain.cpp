// FacebookUpload: logs in to Facebook and uploads pictures to the user's photos.

#include "FacebookUploadCommand.h"
#include "StartupGuards.h"

int main(int argc, char** argv)
{
    ApplyStartupGuards();
    return RunFacebookUpload(argc, argv);
}
