#!/usr/bin/python3
"""The window as a screen reader finds it, through AT-SPI on the session bus the caller set up:
every control a user can act on has a name, menu items are named without their keys, the pages
are documents whose text holds no private-use characters, and pressing a song page's Download
link through the accessibility interface queues the recording.

Usage: screen_reader_view.py APP_NAME   (exit 0 when all holds; each fault is printed)"""

import sys
import time

import pyatspi

# Roles of what a user can act on.
INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
    pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_LINK, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_DOCUMENT_FRAME,
}
# The song list has thousands of rows: the first ones stand for the rest.
ROWS_LOOKED_AT = 30
# Only a failure waits this long; a working program answers as soon as it can. (The caller's
# overall limit is above three of these.)
GIVE_UP_SECONDS = 50

faults = []


def wait_for(what, check):
    deadline = time.monotonic() + GIVE_UP_SECONDS
    while True:
        try:
            found = check()
        except Exception:  # an object that went away while the program changed its pages
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            sys.exit("gave up waiting for " + what)
        time.sleep(0.1)


def find_app(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name and app.childCount > 0:
            return app
    return None


def walk(node, visit, path=""):
    visit(node, path)
    count = node.childCount
    if node.getRole() == pyatspi.ROLE_LIST:
        count = min(count, ROWS_LOOKED_AT)
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:  # gone since the count was taken: a page reloaded
            continue
        if child is not None:
            walk(child, visit, path + "/" + (node.name or node.getRoleName()))


def is_private(c):
    code = ord(c)
    return 0xE000 <= code <= 0xF8FF or 0xFDD0 <= code <= 0xFDEF or code == 0xFFFC


def page_text(document):
    text = document.queryText()
    return text.getText(0, text.characterCount)


documents = {}


def check(node, path):
    role = node.getRole()
    name = node.name or ""
    where = path + "/" + node.getRoleName()
    if role in INTERACTIVE and not name.strip():
        faults.append("unnamed " + where)
    if role == pyatspi.ROLE_MENU_ITEM and "\t" in name:
        faults.append("menu item named with its keys: " + repr(name))
    if role == pyatspi.ROLE_DOCUMENT_FRAME:
        documents[name] = node
        text = page_text(node)
        if any(is_private(c) for c in text):
            faults.append("private-use characters in the text of " + name)


def main():
    app = wait_for("the program on the accessibility bus", lambda: find_app(sys.argv[1]))
    # The song page is there once its head lists a recording.
    wait_for("the song head", lambda: any(
        (d.name == "Song details and recordings" and d.childCount > 0)
        for d in find_documents(app)))
    walk(app, check)
    head = documents.get("Song details and recordings")
    if head is None or not documents.get("Song page"):
        faults.append("the song page's documents are missing: " + ", ".join(documents))
        return
    if "Download" not in page_text(head):
        faults.append("the head's text does not say Download: " + repr(page_text(head)))
    before = page_text(head)
    links = [head.getChildAtIndex(i) for i in range(head.childCount)]
    download = next((link for link in links if link.name == "Download"), None)
    if download is None:
        faults.append("no Download link in the head: " + ", ".join(link.name for link in links))
        return
    action = download.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if not names:
        faults.append("the Download link offers no action")
        return
    action.doAction(0)
    # Queued, then fetched: whatever the fetch comes to, the head says the download happened.
    after = wait_for("the head to show the download", lambda: next(
        (t for t in [page_text(head)] if t != before and
         any(word in t for word in ("Queued", "Downloading", "Download failed", "Play"))), None))
    print("after pressing Download:", " ".join(after.split())[:200])


def find_documents(app):
    found = []

    def visit(node, _):
        if node.getRole() == pyatspi.ROLE_DOCUMENT_FRAME:
            found.append(node)
    walk(app, visit)
    return found


main()
for fault in faults:
    print("FAULT:", fault)
sys.exit(1 if faults else 0)
