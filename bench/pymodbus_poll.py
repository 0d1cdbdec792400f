#!/usr/bin/python3
"""A generic Modbus master beside vx36: polls the eight temperatures as fast as it can.

Debian's pymodbus (python3-pymodbus) reads holding registers 0x28 to 0x2F from station 0 over a
serial port, the same request and reply as `vx36 watch`, one poll after the other. It prints one
line of figures on standard output:

    polls=N failed=N seconds=S loop_cpu=S process_cpu=S

loop_cpu is the CPU (user + system) of the polling loop alone; process_cpu adds the interpreter's
start-up and pymodbus's import. Run it with /usr/bin/python3, where Debian's packages are.
"""

import argparse
import logging
import resource
import sys
import time


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", required=True)
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--station", type=int, default=0)
    parser.add_argument("--timeout", type=float, default=1.0,
                        help="seconds to wait for a reply (a real module may answer 500 ms late)")
    args = parser.parse_args()

    # Its warnings about a buffer cleaned before a send would cost CPU in the loop measured.
    logging.disable(logging.CRITICAL)
    from pymodbus.client import ModbusSerialClient
    from pymodbus.framer.rtu_framer import ModbusRtuFramer

    client = ModbusSerialClient(port=args.port, framer=ModbusRtuFramer, baudrate=args.baud,
                                bytesize=8, parity="N", stopbits=1, timeout=args.timeout, retries=0)
    if not client.connect():
        print(f"pymodbus_poll: cannot open {args.port}", file=sys.stderr)
        return 1

    failed = 0
    cpu_start = cpu_seconds()
    start = time.monotonic()
    for _ in range(args.count):
        try:
            reply = client.read_holding_registers(0x28, 8, slave=args.station)
            if reply.isError() or len(reply.registers) != 8:
                failed += 1
        except Exception:  # a time-out or a damaged reply: counted, and the next poll goes on
            failed += 1
    seconds = time.monotonic() - start
    loop_cpu = cpu_seconds() - cpu_start
    client.close()
    print(f"polls={args.count} failed={failed} seconds={seconds:.3f} loop_cpu={loop_cpu:.3f} "
          f"process_cpu={cpu_seconds():.3f}")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
