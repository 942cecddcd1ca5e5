#!/usr/bin/python3
"""Drives the running wallet through its accessible names (AT-SPI), like a user with a screen reader:
create a wallet, wait for the faucet's VRNT, add a contact, send to it from the send screen (picking
the contact), check the node's ledger, and look at the wallets screen; then create the TRON wallet and
send USDT, which the simulator pools and executes in a real block, with the fee in the summary. Screenshots of the whole
(virtual) screen are taken with ImageMagick's import. Every wait is bounded."""

import argparse
import json
import os
import re
import subprocess
import sys
import time
import urllib.request

import pyatspi

FAUCET = 1000.0
AMOUNT_TYPED = "12,5"
AMOUNT = 12.5
FEE = 1.0
RECIPIENT = "T0123456789abcdef0123456789abcdef0"
CONTACT = "Получатель"
ADDRESS_PATTERN = re.compile(r"^T[0-9a-f]{33}$")
TRON_ADDRESS_PATTERN = re.compile(r"^T[1-9A-HJ-NP-Za-km-z]{33}$")
TRON_RECIPIENT = "TC7TqQdtxUHRQP6g8KAJszUkff8Sba6Ldq"
USDT_CONTRACT = "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"
# The simulator's faucet for a new TRON address, and what a USDT transfer to an address that never
# held USDT burns: 130 285 energy at 100 sun.
TRON_FAUCET_TRX = 100.0
TRON_FAUCET_USDT = 1000.0
USDT_SENT = 12.5
TRX_BURNT = 13.0285


class Failure(Exception):
    pass


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(acc):
    """Every showing accessible under acc (acc included), breadth first."""
    queue = [acc]
    while queue:
        node = queue.pop(0)
        yield node
        try:
            children = [node.getChildAtIndex(i) for i in range(node.childCount)]
        except Exception:
            continue
        queue.extend(c for c in children if c is not None and showing(c))


class Wallet:
    def __init__(self, pid, shots):
        self.pid = pid
        self.shots = shots
        self.app = None

    def application(self):
        if self.app is not None:
            return self.app
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    self.app = app
                    return app
            except Exception:
                continue
        return None

    def find_all(self, name=None, role=None, pattern=None, within=None):
        root = within or self.application()
        if root is None:
            return []
        found = []
        for acc in walk(root):
            try:
                if role is not None and acc.getRoleName() != role:
                    continue
                if name is not None and acc.name != name:
                    continue
                if pattern is not None and not pattern.match(acc.name or ""):
                    continue
            except Exception:
                continue
            found.append(acc)
        return found

    def wait_for(self, what, timeout=20.0, **criteria):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.find_all(**criteria)
            if found:
                return found[0]
            time.sleep(0.25)
        raise Failure(f"not shown within {timeout:.0f} s: {what}")

    def wait_until(self, what, condition, timeout=20.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.25)
        raise Failure(f"not true within {timeout:.0f} s: {what}")

    def press(self, name, role="push button", within=None, timeout=20.0):
        button = self.wait_for(f"button {name!r}", timeout, name=name, role=role, within=within)
        action = button.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("Press", "press", "click"):
                action.doAction(i)
                break
        else:
            action.doAction(0)
        time.sleep(0.3)  # the click is animated for a moment

    def type_into(self, label, text, within=None):
        field = self.wait_for(f"field {label!r}", name=label, role="text", within=within)
        field.queryEditableText().setTextContents(text)
        self.wait_until(f"{label!r} holds {text!r}",
                        lambda: field.queryText().getText(0, -1) == text, timeout=5)

    def dialog(self, title):
        """The panel of an in-window dialog, found by its title."""
        return self.wait_for(f"dialog {title!r}", name=title)

    def labels(self):
        return [acc.name for acc in self.find_all(role="label")]

    def screenshot(self, name):
        path = os.path.join(self.shots, f"{name}.png")
        subprocess.run(["import", "-window", "root", path], check=True, timeout=30)
        print(f"e2e: screenshot {path}")


def ask_node(nodes, path):
    with urllib.request.urlopen(nodes.split(",")[0] + path, timeout=10) as answer:
        return json.load(answer)


def node_balance(nodes, address):
    return float(ask_node(nodes, "/balance?address=" + address)["balance"])


def transfers(nodes, sender):
    """The sender's transfers as the node records them. (Asking about the recipient's balance
    instead would trigger the faucet for it.)"""
    records = ask_node(nodes, "/transactions?address=" + sender + "&limit=50") or []
    return [(r.get("from"), r.get("to"), float(r.get("amount", 0)))
            for r in records if r.get("type") == "transfer"]


def ask_tron(tron, path, body):
    request = urllib.request.Request(tron + path, data=json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.load(answer)


def tron_balances(tron, address):
    """TRX and USDT of an address the chain already knows (asking about a new one would fund it)."""
    trx = ask_tron(tron, "/wallet/getaccount", {"address": address, "visible": True}).get("balance", 0)
    alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
    value = 0
    for c in address:
        value = value * 58 + alphabet.index(c)
    payload = value.to_bytes(25, "big")[:21]  # 0x41, the 20 address bytes, then the checksum
    parameter = "0" * 24 + payload[1:].hex()
    usdt = ask_tron(tron, "/wallet/triggerconstantcontract",
                    {"owner_address": address, "contract_address": USDT_CONTRACT,
                     "function_selector": "balanceOf(address)", "parameter": parameter,
                     "visible": True})["constant_result"][0]
    return trx / 1e6, int(usdt, 16) / 1e6


def run_tron(wallet, tron):
    """The TRON wallet: create it, then send USDT; success only once the block executed it."""
    wallet.press("TRON-кошелёк")
    wallet.press("Создать TRON-кошелёк")
    wallet.press("Создать", within=wallet.dialog("Создать TRON-кошелёк?"))
    wallet.press("Я сохранил", within=wallet.dialog("Сохраните сид-фразу"))
    wallet.wait_for("the faucet's USDT", name="1000.00", role="label", timeout=30)
    sender = wallet.wait_for("TRON address", role="label", pattern=TRON_ADDRESS_PATTERN).name
    print(f"e2e: TRON address {sender}")
    wallet.screenshot("06_tron_wallet")

    wallet.press("Отправить")
    wallet.wait_for("TRON send screen", name="Отправить USDT", role="label")
    wallet.type_into("TRON-адрес получателя", TRON_RECIPIENT)
    wallet.type_into("Сумма USDT", "12,5")
    wallet.press("Отправить")
    summary = wallet.dialog("Подтвердите перевод")
    wallet.wait_for("amount in the summary", name="12.5 USDT", within=summary)
    wallet.wait_for("network fee in the summary", name="≈ 13.03 TRX", within=summary)
    wallet.screenshot("07_tron_send_confirm")
    wallet.press("Отправить", within=summary)

    # A block every 3 s, a receipt asked for every 3 s: success comes within a few seconds.
    wallet.wait_for("success after the receipt",
                    pattern=re.compile(r"^✅ Отправлено! TxID: [0-9a-f]{12}\.\.\.$"), timeout=40)
    wallet.wait_for("USDT balance after the transfer", name="987.50", role="label", timeout=30)
    wallet.screenshot("08_tron_after_send")
    trx, usdt = tron_balances(tron, sender)
    if abs(usdt - (TRON_FAUCET_USDT - USDT_SENT)) > 1e-9 or abs(trx - (TRON_FAUCET_TRX - TRX_BURNT)) > 1e-9:
        raise Failure(f"the chain holds {trx} TRX and {usdt} USDT for the sender")


def run(wallet, nodes):
    wallet.wait_until("the wallet shows up on the accessibility bus",
                      lambda: wallet.application() is not None, timeout=30)

    # Splash, then the seed screen: create a wallet.
    wallet.press("Создать новый кошелёк", timeout=30)
    wallet.press("Я записал фразу — войти")

    # Home: the faucet's VRNT arrive with the first balance query; the badge names the chain.
    wallet.wait_for("balance of the faucet", name="1 000", role="label", timeout=30)
    wallet.wait_for("green chain badge", name="Varnet", role="label")
    wallet.screenshot("01_home")

    wallet.press("Мой QR")
    qr = wallet.dialog("Мой адрес")
    sender = wallet.wait_for("full address", role="label", pattern=ADDRESS_PATTERN, within=qr).name
    wallet.press("Закрыть", within=qr)
    print(f"e2e: wallet address {sender}")

    # Address book: add the recipient.
    wallet.press("Контакты")
    wallet.press("Добавить контакт")
    form = wallet.dialog("Новый контакт")
    wallet.type_into("Имя контакта", CONTACT, within=form)
    wallet.type_into("Адрес VRNT", RECIPIENT, within=form)
    wallet.press("Сохранить", within=form)
    wallet.wait_for("contact card", name=CONTACT, role="label")
    wallet.screenshot("02_contacts")
    wallet.press("Назад")

    # Send: pick the recipient from the address book, type the amount, confirm.
    wallet.press("Отправить")
    wallet.wait_for("send screen", name="Отправить VRNT", role="label")
    wallet.press("Выбрать из контактов")
    wallet.wait_for("pick mode", name="Выберите контакт", role="label")
    wallet.press(CONTACT)
    field = wallet.wait_for("recipient field", name="Адрес получателя", role="text")
    wallet.wait_until("recipient filled from the contact",
                      lambda: field.queryText().getText(0, -1) == RECIPIENT, timeout=10)
    wallet.type_into("Сумма VRNT", AMOUNT_TYPED)
    wallet.press("Отправить")
    summary = wallet.dialog("Подтвердите перевод")
    wallet.wait_for("amount in the summary", name="12.5 VRNT", within=summary)
    wallet.wait_for("total in the summary", name="13.5 VRNT", within=summary)
    wallet.screenshot("03_send_confirm")
    wallet.press("Отправить", within=summary)

    # Back home with the new balance; the node's ledger agrees.
    wallet.wait_for("success message", name="✅ Перевод выполнен!", timeout=30)
    expected = FAUCET - AMOUNT - FEE
    wallet.wait_for("home balance after the transfer", name="986.50", role="label", timeout=30)
    if transfers(nodes, sender) != [(sender, RECIPIENT, AMOUNT)]:
        raise Failure(f"the node recorded other transfers: {transfers(nodes, sender)}")
    if abs(node_balance(nodes, sender) - expected) > 1e-9:
        raise Failure("the sender's balance on the node is not the faucet less amount and fee")
    wallet.screenshot("04_home_after_send")

    # Wallets screen: the one address, active, with its balance.
    wallet.press("Кошельки")
    wallet.wait_for("wallets screen", name="Мои кошельки", role="label")
    wallet.wait_for("wallet balance", name="986.50", role="label", timeout=30)
    wallet.screenshot("05_wallets")
    wallet.press("Назад")
    wallet.wait_for("home again", name="Мой QR")


def run_unwritable_settings(wallet):
    """The settings folder cannot be written: confirming a new wallet shows the failure on the seed
    screen and keeps the phrase in the fields; the home screen never opens."""
    wallet.wait_until("the wallet shows up on the accessibility bus",
                      lambda: wallet.application() is not None, timeout=30)
    wallet.press("Создать новый кошелёк", timeout=30)
    fields = [wallet.wait_for(f"word field {n}", name=f"Слово {n}", role="text") for n in range(1, 13)]
    phrase = [field.queryText().getText(0, -1) for field in fields]
    if not all(re.fullmatch(r"[a-z]+", word) for word in phrase):
        raise Failure(f"no generated phrase in the fields: {phrase}")
    wallet.press("Я записал фразу — войти")
    error = wallet.wait_for("the storing error", pattern=re.compile(r"^Ошибка: "), role="label")
    print(f"e2e: shown: {error.name}")
    wallet.screenshot("unwritable_settings")
    kept = [field.queryText().getText(0, -1) for field in fields]
    if kept != phrase:
        raise Failure("the phrase did not stay in the fields")
    wallet.wait_for("the confirm button, still there", name="Я записал фразу — войти", role="push button")
    if wallet.find_all(name="Мой QR"):
        raise Failure("the home screen opened although nothing was stored")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--nodes", required=True)
    parser.add_argument("--tron", required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--scenario", default="wallet", choices=["wallet", "unwritable-settings"])
    args = parser.parse_args()
    wallet = Wallet(args.pid, args.shots)
    try:
        if args.scenario == "unwritable-settings":
            run_unwritable_settings(wallet)
        else:
            run(wallet, args.nodes)
            run_tron(wallet, args.tron)
    except Failure as failure:
        print(f"e2e: FAILED: {failure}", file=sys.stderr)
        try:
            wallet.screenshot("failure")
            print("e2e: labels shown: " + ", ".join(repr(t) for t in wallet.labels()), file=sys.stderr)
        except Exception:
            pass
        return 1
    print("e2e: all steps passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
