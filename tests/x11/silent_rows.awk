# Judges a read of rows from a device silent throughout by what the program's log says it did (the
# log from the click on): each row ("Читаем параметр: ...") costs its attempts, each a request
# ended by its time-out, and whatever else it waited the program traces ("Ожидание тишины на
# линии: N мс", with "(по плану M мс)" after it where the machine woke the program late, past the
# end the program had set the wait). Once the first `shown` rows have shown the device silent, no
# row is planned to wait more than a time-out beyond its attempts, nor more than `quiet` ms for the
# line's quiet before its first request: what the program decided is judged, not what a busy
# machine made of it. Prints each row's planned waits and what the attempts and the traced waits
# account for of `took`, the read's wall time in ms (reported only: the rest is the machine's);
# exits 1 after naming every fault found.
# Usage: awk -v rows=25 -v attempts=3 -v timeout=100 [-v quiet=MS] -v shown=2 -v took=MS -f silent_rows.awk LOG
BEGIN {
    n = allRequests = allWaited = allLate = 0
    if (quiet == "")
        quiet = timeout  # not given: the quiet before a row is held to a time-out as well
}
{
    sub(/\r$/, "")
    sub(/^[^=]*= /, "")  # the time stamp
    row = n > 0 ? n : 1  # a wait before the first row's line is the first row's
}
/^Читаем параметр: / {
    code[++n] = $0
    sub(/^Читаем параметр: /, "", code[n])
}
/^Запрос [0-9]+: / { ++requests[row]; ++allRequests }
/^Превышено время ожидания$/ { ++timeOuts[row] }
/^Ожидание тишины на линии: [0-9]+ мс( \(по плану [0-9]+ мс\))?$/ {
    split($0, figures, /[^0-9]+/)  # "", its length, its plan where given
    waitedMs = figures[2] + 0
    plannedMs = figures[3] != "" ? figures[3] + 0 : waitedMs
    if (requests[row] > 0)
        planned[row] += plannedMs
    else
        quietFirst[row] += plannedMs
    allWaited += waitedMs
    allLate += waitedMs - plannedMs
}

function fault(text) {
    print "FAULT: " text
    ++faults
}

END {
    if (n != rows)
        fault("the log shows " n " rows read, where the read has " rows)
    if (allRequests != rows * attempts)
        fault(allRequests " requests for " rows " rows of " attempts " attempts")
    line = "waits planned, row by row, for the quiet before it + beyond its attempts (ms):"
    for (i = 1; i <= n; ++i) {
        line = line " " quietFirst[i] + 0 "+" planned[i] + 0
        if (requests[i] != attempts || timeOuts[i] != attempts)
            fault("row " i " (" code[i] ") made " requests[i] + 0 " requests and " timeOuts[i] + 0 \
                  " time-outs, where a silent row makes " attempts " of each")
        if (i > shown && planned[i] > timeout)
            fault("row " i " (" code[i] ") was planned to wait " planned[i] " ms beyond its attempts, more" \
                  " than a time-out (" timeout " ms), though " shown " rows had shown the device silent")
        if (i > shown && quietFirst[i] > quiet)
            fault("row " i " (" code[i] ") was planned to wait " quietFirst[i] " ms for the line's quiet" \
                  " before its first request, more than " quiet " ms, though " shown " rows had shown the" \
                  " device silent")
    }
    print line
    accounted = allRequests * timeout + allWaited
    print "the read took " took " ms: its " allRequests " time-outs (" allRequests * timeout \
          " ms) and the waits traced (" allWaited " ms, " allLate " ms of them past their plan) account" \
          " for " accounted " ms; the rest, " took - accounted " ms (" int((took - accounted) / (n > 0 ? n : 1)) \
          " ms a row), is the machine's and the program's work between them"
    exit (faults > 0)
}
