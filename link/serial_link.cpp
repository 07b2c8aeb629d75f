/*
 * Closes the port first, then clears both records kept about its line.
 */
#include "link/serial_link.h"

#include "link/line_io.h"
#include "link/owed_answers.h"

void closeSerialPort()
{
    serial::close(serialPort);
    lineAnswers.forget();
    forgetLineWatch();
}
