"""The processor time of one whole server session, as the operating system accounts it.

    seconds, status, output = processor_seconds("build/src/server/korvel", session_text)
"""

import os
import subprocess
import tempfile


def processor_seconds(server, text):
    """The server's user + system seconds for the session `text` sent on its standard input, its
    exit status and what it wrote on its standard output."""
    with tempfile.TemporaryFile() as transcript, tempfile.TemporaryFile() as output:
        transcript.write(text.encode())
        transcript.seek(0)
        process = subprocess.Popen([server], stdin=transcript, stdout=output,
                                   stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        output.seek(0)
        return (usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status),
                output.read().decode())
