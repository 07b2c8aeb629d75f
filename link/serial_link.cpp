#include "link/serial_link.h"

#include "link/owed_answers.h"

void closeSerialPort()
{
    serial::close(serialPort);
    lineAnswers.forget();
}
