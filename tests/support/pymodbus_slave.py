#!/usr/bin/python3
"""A generic Modbus slave for the tests, written with pymodbus 3.0 (Debian 12's python3-pymodbus):
its RTU server on a serial device (one end of a socat pty pair) or its Modbus TCP server on
127.0.0.1. It answers every unit, station 0 included, as soon as a request is whole, from holding
registers 0x0000 to 0x027F that hold 0 unless --registers sets them.

Standard output: "ready" once it serves, then "write REG=VALUE" (decimal) for each register a
request writes, flushed at once, so that the test reads what the slave itself holds.

  --rtu PATH           serve Modbus RTU on the serial device PATH
  --tcp PORT           serve Modbus TCP on 127.0.0.1:PORT
  --registers R=V,...  holding register R (decimal or 0x...) holds V (0 to 65535, or -32768 to -1)
  --jitter MS          hold each answer a further 0 to MS ms, drawn per request from --seed
  --seed N             seed of the jitter's draws (default 1)
"""

import argparse
import asyncio
import logging
import random
import sys
import time

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartAsyncSerialServer, StartAsyncTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

REGISTERS = 0x0280


class LoggedBlock(ModbusSequentialDataBlock):
    """Holding registers that say each write on standard output."""

    def setValues(self, address, values):  # pylint: disable=invalid-name
        super().setValues(address, values)
        if not isinstance(values, list):
            values = [values]
        for i, value in enumerate(values):
            print(f"write {address + i}={value}", flush=True)


def registers(text):
    values = [0] * REGISTERS
    for item in filter(None, text.split(",")):
        reg, value = item.split("=")
        value = int(value, 0)
        values[int(reg, 0)] = value & 0xFFFF
    return values


async def serve(options):
    store = ModbusSlaveContext(hr=LoggedBlock(0, registers(options.registers)), zero_mode=True)
    context = ModbusServerContext(slaves=store, single=True)
    draws = random.Random(options.seed)

    def hold(response):
        if options.jitter > 0:
            time.sleep(draws.uniform(0, options.jitter) / 1000.0)
        return response, False

    kwargs = {"response_manipulator": hold} if options.jitter > 0 else {}
    if options.rtu:
        server = await StartAsyncSerialServer(context=context, framer=ModbusRtuFramer, port=options.rtu,
                                              baudrate=9600, defer_start=True, **kwargs)
        await server.start()
    else:
        server = await StartAsyncTcpServer(context=context, framer=ModbusSocketFramer,
                                           address=("127.0.0.1", options.tcp), defer_start=True,
                                           allow_reuse_address=True, **kwargs)
        asyncio.get_running_loop().create_task(server.serve_forever())
        await server.serving
    print("ready", flush=True)
    await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser(description="A generic Modbus slave for the tests (pymodbus)")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--rtu")
    where.add_argument("--tcp", type=int)
    parser.add_argument("--registers", default="")
    parser.add_argument("--jitter", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    logging.basicConfig(level=logging.CRITICAL)
    try:
        asyncio.run(serve(options))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
